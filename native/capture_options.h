// Command line and input script of zol3d-capture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace native {

struct CaptureOptions {
    int frames = 1;                 // stop after this many page flips
    std::string inputScript;        // path of the input script; empty: none
    bool indices = false;           // PGM of palette indices instead of PNG
    // Which frames' pictures are written (frames.tsv has every frame): with
    // neither option every frame's; otherwise those whose number is a
    // multiple of `every` (when not 0) and, with `last`, the last one.
    int every = 0;
    bool last = false;
    bool noMouse = false;           // a PC without a mouse driver
    std::string outDir;
    // The program's arguments: STEP and whatever follows it. Empty when STEP
    // is missing: the program then runs without an argument.
    std::vector<std::string> programArguments;
    bool operator==(const CaptureOptions&) const = default;

    // Whether frame's picture is written because of its number; the last
    // frame's is written also when `last` is set.
    bool pictureOf(int frame) const { return (every == 0 && !last) || (every != 0 && frame % every == 0); }
};

struct ParsedCommandLine {
    bool ok = false;
    bool help = false;              // --help: print the usage and stop
    std::string error;              // what was wrong, when !ok
    CaptureOptions options;
};

// args: the command line without the program name.
ParsedCommandLine parseCaptureCommandLine(const std::vector<std::string>& args);

const char* captureUsage();

enum class CommandKind : uint8_t { Mouse, Key };

struct ScriptCommand {
    CommandKind kind = CommandKind::Key;
    int frame = 0;                  // applied before this frame's keyboard poll
    int x = 0, y = 0;               // Mouse: driver position
    uint16_t buttons = 0;           // Mouse: bit 0 left, bit 1 right, bit 2 middle
    int line = 0;                   // line number in the script, from 1
    bool operator==(const ScriptCommand&) const = default;
};

struct ParsedScript {
    bool ok = false;
    std::string error;              // "line N: ..." when !ok
    std::vector<ScriptCommand> commands;  // in script order
};

// One command a line, '#' starts a comment:
//   F mouse X Y [left] [right] [middle]
//   F key
ParsedScript parseScript(std::string_view text);

}  // namespace native

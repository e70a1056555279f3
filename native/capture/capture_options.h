// Command line and input script of zol3d-capture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emu/keyboard.h"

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
    std::string tracePath;          // --trace: every access of the run, readable; empty: none
    bool memory = false;            // a picture of all video memory beside each frame picture
    std::string animationPath;      // --animation: an animated GIF of every frame; empty: none
    std::string outDir;
    // The program's arguments: STEP and whatever follows it. Empty when STEP
    // is missing: the program then runs without an argument.
    std::vector<std::string> programArguments;
    bool operator==(const CaptureOptions&) const = default;

    // Whether frame's picture is written: for its number, or, with `last`,
    // as the run's last frame (lastFrame).
    bool pictureOf(int frame, bool lastFrame) const {
        return (every == 0 && !last) || (every != 0 && frame % every == 0) || (last && lastFrame);
    }
};

struct ParsedCommandLine {
    bool ok = false;
    bool help = false;              // --help: print the usage and stop
    bool version = false;           // --version: print the version and stop
    std::string error;              // what was wrong, when !ok
    CaptureOptions options;
};

// args: the command line without the program name.
ParsedCommandLine parseCaptureCommandLine(const std::vector<std::string>& args);

const char* captureUsage();

enum class CommandKind : uint8_t { Mouse, Key };

// 20 bytes: a script of the most bytes allowed, all of it "1 key" lines,
// comes to some 220 MB of commands.
struct ScriptCommand {
    int frame = 0;                  // applied before this frame's keyboard poll
    int x = 0, y = 0;               // Mouse: driver position
    int line = 0;                   // line number in the script, from 1
    uint16_t buttons = 0;           // Mouse: bit 0 left, bit 1 right, bit 2 middle
    uint16_t key = 0;               // Key: which of the script's key names (0: the space bar)
    CommandKind kind = CommandKind::Key;
    bool operator==(const ScriptCommand&) const = default;
};

// The keyboard events that typing each key of a script means, by
// ScriptCommand::key; the first is the space bar of a bare "F key".
using ScriptKeys = std::vector<std::vector<emu::keyboard::KeyEvent>>;
ScriptKeys spaceBarOnly();

struct ParsedScript {
    bool ok = false;
    std::string error;              // "line N: ..." when !ok
    std::vector<ScriptCommand> commands;  // in script order
    ScriptKeys keys = spaceBarOnly();
};

// A script line may hold this many characters, and a script this many bytes:
// enough for some million commands, and a bound on what a wrong file (a
// device, a picture) costs before it is refused.
inline constexpr size_t maxScriptLineLength = 4096;
inline constexpr uint64_t maxScriptBytes = uint64_t{64} << 20;

// One command a line, '#' starts a comment:
//   F mouse X Y [left] [right] [middle]
//   F key [NAME]     the key NAME typed (emu::keyboard::parseKeyName), the
//                    space bar without one
// Lines are given one at a time, without their newline; the first bad one
// ends the parse.
class ScriptParser {
public:
    bool addLine(std::string_view line);  // false once a line was bad
    ParsedScript finish();

private:
    int lineNumber_ = 0;
    std::string error_;
    std::vector<ScriptCommand> commands_;
    ScriptKeys keys_ = spaceBarOnly();
    std::map<std::string, uint16_t, std::less<>> keyIndex_;  // each name once in keys_
};

ParsedScript parseScript(std::string_view text);
// The script read from a stream as it comes, within the limits above.
ParsedScript readScript(std::FILE* in);
std::string scriptTooLong();  // the error for a script beyond maxScriptBytes

// The commands in the order they apply: by frame, and within a frame in
// script order. Frames are asked for in increasing order, each from where
// the last one's commands ended, so a frame costs its own commands only.
class ScriptSchedule {
public:
    explicit ScriptSchedule(std::vector<ScriptCommand> commands = {}, ScriptKeys keys = spaceBarOnly());
    std::span<const ScriptCommand> commandsOf(int frame);
    // The events of a Key command.
    const std::vector<emu::keyboard::KeyEvent>& keyEvents(const ScriptCommand& c) const { return keys_.at(c.key); }

private:
    std::vector<ScriptCommand> commands_;
    ScriptKeys keys_;
    size_t next_ = 0;
};

// A word of the user's, quoted for a message: at most its first 40
// characters, with anything unprintable written as \xNN.
std::string quoted(std::string_view word);

}  // namespace native

// The command line of zol3d-capture.
#pragma once

#include <string>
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
    std::string tracePath;          // --trace: every access of the run, readable; empty: none
    bool memory = false;            // a picture of all video memory beside each frame picture
    bool inside = false;            // the inside view's pictures, both forms, beside each frame picture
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

}  // namespace native

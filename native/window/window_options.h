// The window options of zol3d: a few words at the front of the command
// line, taken off before the program sees its arguments.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace native {

// --scale N opens a window of N x 320 by N x 240 pixels.
inline constexpr int scaleUnitWidth = 320;
inline constexpr int scaleUnitHeight = 240;
inline constexpr int defaultScale = 2;
inline constexpr int maxScale = 8;

struct WindowOptions {
    bool fullscreen = false;   // desktop full screen, the picture letterboxed at 4:3
    int scale = defaultScale;  // window size in units of 320 x 240
    std::string record;        // --record: the session's input written there as a capture script
    bool inside = false;       // --inside: the inside view shown from the start
    bool help = false;         // print the usage and end
    bool version = false;      // print the version and end
    bool operator==(const WindowOptions&) const = default;
};

struct ParsedWindowOptions {
    bool ok = false;
    std::string error;    // what was wrong, when !ok
    WindowOptions options;
    size_t consumed = 0;  // arguments taken, "--" included; the rest is the program's
};

// args: the command line without the program name. --fullscreen, --scale N,
// --record SCRIPT, --inside, --help, --version and "--" (which ends them)
// are taken as getopt_long takes them (--scale=N too, a name shortened to a
// beginning no other shares), and only from the front: the first argument
// that is none of them and everything after it, "-1" or "--help" alike,
// belong to the program. At the front, an argument that begins with "--"
// and a letter is an option or refused, never the program's.
ParsedWindowOptions parseWindowOptions(const std::vector<std::string>& args);

const char* windowUsage();
// "zol3d VERSION" and the licence line, each with its line end.
const char* windowVersion();

}  // namespace native

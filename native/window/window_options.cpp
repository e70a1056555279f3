#include "native/window/window_options.h"

#include "native/window/window_keys.h"

namespace native {

// The lines of the usage are at most this wide.
constexpr size_t usageWidth = 76;

const char* windowUsage() {
    static const std::string usage =
        "usage: zol3d [--fullscreen] [--scale N] [--record SCRIPT] [--inside]\n"
        "             [--] STEP\n"
        "Shows the word ZOL as a turning wire-frame logo in a window.\n"
        "  STEP          radians the logo turns per frame while the pointer moves;\n"
        "                refused when zero, not a number or above 0.3 (0.3 itself\n"
        "                included); a negative step turns the logo the other way\n"
        "  --fullscreen  fill the desktop, the picture at 4:3 in the middle\n"
        "  --scale N     a window of N x 320 by N x 240 pixels, N from 1 to 8\n"
        "                (default 2)\n"
        "  --record SCRIPT  write the session's mouse and keys to SCRIPT as the\n"
        "                input of zol3d-capture, which replays it frame for frame\n"
        "  --inside      show the inside view beside the screen from the start (F12)\n"
        "  --help        show this and end\n"
        "  --version     show the version and end\n"
        "  --            end the window options\n"
        "Window options are taken only before STEP: the first other argument, -1\n"
        "included, is STEP. The mouse turns the logo, the left button zooms in, the\n"
        "right one out, and any key ends it.\n" +
        windowKeysHelp(usageWidth);
    return usage.c_str();
}

const char* windowVersion() { return "zol3d " ZOL_VERSION "\n" ZOL_LICENCE "\n"; }

ParsedWindowOptions parseWindowOptions(const std::vector<std::string>& args) {
    ParsedWindowOptions result;
    WindowOptions& o = result.options;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--inside") {
            o.inside = true;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--record") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                result.error = "--record needs a file for the script";
                return result;
            }
            o.record = args[++i];
        } else if (a == "--scale") {
            // One digit from 1 to 8: no sign, no blanks, no leading zero.
            if (i + 1 >= args.size()) {
                result.error = "--scale needs a number from 1 to 8";
                return result;
            }
            const std::string& n = args[++i];
            if (n.size() != 1 || n[0] < '1' || n[0] > '0' + maxScale) {
                result.error = "--scale needs a number from 1 to 8, not '" + n.substr(0, 20) + "'";
                return result;
            }
            o.scale = n[0] - '0';
        } else {
            break;  // the program's first argument
        }
    }
    result.consumed = i;
    result.ok = true;
    return result;
}

}  // namespace native

#include "native/window/window_options.h"

#include <getopt.h>

#include "native/host/getopt_words.h"
#include "native/script/words.h"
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
        "included, is STEP, but one that begins with -- and a letter is refused as\n"
        "an unknown option. A value follows its option as --scale 3 or --scale=3;\n"
        "an option may be shortened to a beginning of its own (--full).\n"
        "The mouse turns the logo, the left button zooms in, the right one out, and\n"
        "any key ends it.\n" +
        windowKeysHelp(usageWidth);
    return usage.c_str();
}

const char* windowVersion() { return "zol3d " ZOL_VERSION "\n" ZOL_LICENCE "\n"; }

namespace {

// The window options as getopt_long takes them: --scale 3 and --scale=3
// alike, a long option shortened to a beginning no other one shares.
enum : int { Fullscreen = 256, Scale, Record, Inside, Help, Version };
const option longOptions[] = {
    {"fullscreen", no_argument, nullptr, Fullscreen}, {"scale", required_argument, nullptr, Scale},
    {"record", required_argument, nullptr, Record},   {"inside", no_argument, nullptr, Inside},
    {"help", no_argument, nullptr, Help},             {"version", no_argument, nullptr, Version},
    {nullptr, 0, nullptr, 0},
};

const char* nameOf(int value) {
    for (const option& o : longOptions)
        if (o.val == value) return o.name;
    return "";
}

// Where STEP may stand, a word that is "--" or begins with "--" and a letter
// is an option, known or not: no number begins so. Any other word ("-1",
// "-INF", "-.5", "-h", "--5") is STEP.
bool isOptionWord(const char* word) {
    if (word[0] != '-' || word[1] != '-') return false;
    const char c = word[2];
    return c == '\0' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What is wrong with `word` ("--name" or "--name=value"), which getopt_long
// did not take: the option (`value`) takes no value, or there is none of
// that name (no two of them begin alike, so none is ambiguous).
std::string refusal(const std::string& word, int value) {
    if (value != 0) return std::string("--") + nameOf(value) + " takes no value: " + quoted(word);
    return "unknown option " + quoted(word);
}

}  // namespace

ParsedWindowOptions parseWindowOptions(const std::vector<std::string>& args) {
    ParsedWindowOptions result;
    WindowOptions& o = result.options;
    host::GetoptWords words("zol3d", args);
    const int argc = words.argc();
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    // "+": the options end at the first word that is none; "--" is taken
    // and ends them too.
    while (true) {
        const int next = optind == 0 ? 1 : optind;
        if (next >= argc || !isOptionWord(words[next].c_str())) break;
        const int c = getopt_long(argc, words.argv(), "+:", longOptions, nullptr);
        if (c == -1) break;
        switch (c) {
        case Fullscreen: o.fullscreen = true; break;
        case Inside: o.inside = true; break;
        case Help: o.help = true; break;
        case Version: o.version = true; break;
        case Record:
            if (*optarg == '\0') return fail("--record needs a file for the script");
            o.record = optarg;
            break;
        case Scale: {
            // One digit from 1 to 8: no sign, no blanks, no leading zero.
            const std::string n = optarg;
            if (n.size() != 1 || n[0] < '1' || n[0] > '0' + maxScale)
                return fail("--scale needs a number from 1 to 8, not '" + n.substr(0, 20) + "'");
            o.scale = n[0] - '0';
            break;
        }
        case ':':
            return fail(optopt == Scale ? "--scale needs a number from 1 to 8" : "--record needs a file for the script");
        default: return fail(refusal(words[optind - 1], optopt));
        }
    }
    result.consumed = static_cast<size_t>((optind == 0 ? 1 : optind) - 1);
    result.ok = true;
    return result;
}

}  // namespace native

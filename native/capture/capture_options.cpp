#include "native/capture/capture_options.h"

#include "native/script/words.h"

namespace native {

const char* captureUsage() {
    return "usage: zol3d-capture [--frames N] [--input SCRIPT] [--indices] [--every N] [--last] [--memory]\n"
           "                     [--inside] [--trace FILE] [--animation FILE] [--no-mouse] --out DIR STEP\n"
           "  --frames N      stop after N page flips (default 1) or when the program ends\n"
           "  --input SCRIPT  scripted input, one command a line ('#' starts a comment):\n"
           "                    F mouse X Y [left] [right] [middle]   mouse reading from frame F on\n"
           "                    F key [NAME]                          a key typed before frame F's poll\n"
           "                                                          (Enter, a, A, Ctrl+c, F1, Up, ...; Space\n"
           "                                                          without a NAME)\n"
           "                    F stop K                              stop in frame F once K of its lines are\n"
           "                                                          drawn, frame F written as it is then\n"
           "  --indices       write frame-NNNN.pgm (palette indices) instead of frame-NNNN.png\n"
           "  --every N       write the pictures of frames N, 2N, 3N ... only (frames.tsv keeps every frame)\n"
           "  --last          write the last frame's picture only (with --every: that one too)\n"
           "  --memory        beside each frame picture, memory-NNNN.png: all 256 KB of video memory as the\n"
           "                  logical screen, the area shown and the hidden page outlined\n"
           "  --inside        beside each frame picture, the window's inside view of it: inside-NNNN.png\n"
           "                  (video memory as the logical screen) and inside-planes-NNNN.png (plane by\n"
           "                  plane), with the registers, the frame's counts and its last accesses\n"
           "  --trace FILE    every access of the run, one a line, grouped by frame\n"
           "  --animation FILE  every frame of the run as an animated GIF\n"
           "  --no-mouse      run on a PC without a mouse driver\n"
           "  --out DIR       where frame pictures and frames.tsv go; pictures of an earlier run there\n"
           "                  (frame-, memory-, inside-, inside-planes-NNNN.png, frame-NNNN.pgm) are\n"
           "                  removed first\n"
           "  -h, --help      print this and stop\n"
           "  --version       print the version and stop\n"
           "  --              ends the options, which come before STEP, so that a STEP such as -1 and\n"
           "                  whatever follows it are passed to the program as they stand\n";
}

namespace {

// The options by the kind of value they take, each kind parsed by one rule.
struct NumberOption {
    const char* name;
    int CaptureOptions::*field;  // a whole number of at least 1
};
const NumberOption numberOptions[] = {
    {"--frames", &CaptureOptions::frames},
    {"--every", &CaptureOptions::every},
};

struct PathOption {
    const char* name;
    std::string CaptureOptions::*field;  // not empty
    const char* what;                    // for "--input needs a script file"
};
const PathOption pathOptions[] = {
    {"--input", &CaptureOptions::inputScript, "a script file"},
    {"--out", &CaptureOptions::outDir, "a directory"},
    {"--trace", &CaptureOptions::tracePath, "a file"},
    {"--animation", &CaptureOptions::animationPath, "a file"},
};

struct FlagOption {
    const char* name;
    bool CaptureOptions::*field;
};
const FlagOption flagOptions[] = {
    {"--last", &CaptureOptions::last},
    {"--memory", &CaptureOptions::memory},
    {"--inside", &CaptureOptions::inside},
    {"--indices", &CaptureOptions::indices},
    {"--no-mouse", &CaptureOptions::noMouse},
};

template <typename Option, size_t N>
const Option* find(const Option (&options)[N], const std::string& name) {
    for (const Option& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

ParsedCommandLine parseCaptureCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    CaptureOptions& o = result.options;
    bool dashes = false;  // "--" ended the options
    size_t i = 0;
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            dashes = true;
            ++i;
            break;
        }
        if (a.size() < 2 || a[0] != '-') break;  // STEP: the first argument that is no option
        const bool hasValue = i + 1 < args.size();
        if (const NumberOption* n = find(numberOptions, a)) {
            if (!hasValue) return fail(a + " needs a number");
            const std::string& v = args[++i];
            if (!parseInteger(v, o.*n->field) || o.*n->field < 1)
                return fail(a + " needs a whole number of at least 1, not " + quoted(v));
        } else if (const PathOption* p = find(pathOptions, a)) {
            if (!hasValue || args[i + 1].empty()) return fail(a + " needs " + p->what);
            o.*p->field = args[++i];
        } else if (const FlagOption* f = find(flagOptions, a)) {
            o.*f->field = true;
        } else if (a == "--help" || a == "-h") {
            result.ok = true;
            result.help = true;
            return result;
        } else if (a == "--version") {
            result.ok = true;
            result.version = true;
            return result;
        } else {
            return fail("unknown option " + quoted(a) + " (put -- before a STEP that begins with '-')");
        }
    }
    // Options come before STEP: one after it would otherwise reach the
    // program as an argument of its own, and the tool would run without it.
    if (!dashes && i < args.size())
        for (size_t j = i + 1; j < args.size(); ++j)
            if (args[j].size() >= 2 && args[j][0] == '-')
                return fail("options come before STEP: " + quoted(args[j]) + " follows STEP " + quoted(args[i]) +
                            " (put -- before STEP to pass such words to the program)");
    o.programArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (o.outDir.empty()) return fail("--out DIR is required");
    result.ok = true;
    return result;
}

}  // namespace native

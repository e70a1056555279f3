/*
 * Turns the tool's command-line words into a CaptureOptions, or into one message saying what is
 * wrong. Three tables pair each option name with the CaptureOptions member it sets, and
 * longOptions flattens them into the table that getopt_long reads. The parser classifies each word
 * with kindOf before getopt_long may see it, then maps the returned value back to its table row
 * and stores through the member pointer. What is left from STEP on becomes the program's
 * arguments. Progress lives in getopt's globals optind, optarg and optopt, so two parses must not
 * run at once.
 */
#include "native/capture/capture_options.h"

#include <getopt.h>

#include <iterator>
#include <string_view>

#include "native/host/getopt_words.h"
#include "native/script/words.h"

namespace native {

// One string literal, so the caller has nothing to free. It is not built from the option tables
// below: a row added there needs its line here too.
const char* captureUsage() {
    return "usage: zol3d-capture [--frames N] [--input SCRIPT] [--indices] [--every N] [--last] [--memory]\n"
           "                     [--inside] [--trace FILE] [--animation FILE] [--no-mouse] --out DIR STEP\n"
           "  --frames N      stop after N page flips (default 1) or when the program ends\n"
           "  --input SCRIPT  scripted input, one command a line ('#' starts a comment):\n"
           "                    F mouse X Y [left] [right] [middle]   mouse reading from frame F on\n"
           "                    F key [NAME]                          a key typed before frame F's poll\n"
           "                                                          (Enter, a, A, Ctrl+c, F1, Up, ...; Space\n"
           "                                                          without a NAME); a frame's keys after the\n"
           "                                                          one that ends the logo: at the final\n"
           "                                                          wait's first retrace\n"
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
           "                  whatever follows it are passed to the program as they stand\n"
           "A value follows its option as --frames 3 or --frames=3; a name may be shortened to a\n"
           "beginning that no other shares (--fr 3).\n";
}

namespace {

// The options by the kind of value they take, each kind parsed by one rule.
// getopt_long knows each by the value of its row's kind and place: 256 +
// 16 x kind + place.
enum Kind { Number, Path, Flag, Other };
// Starting at 256 keeps these values clear of the characters getopt_long also returns, 'h', ':'
// and '?'. "out" is Path (1), place 1: 256 + 16 + 1 = 273.
constexpr int optionValue(Kind kind, size_t place) { return 256 + 16 * kind + static_cast<int>(place); }
struct Row {
    Kind kind;
    size_t place;
};
// The inverse of optionValue, for values of at least 256 only: 273 gives 17, so kind 17 / 16 = 1
// (Path) and place 17 % 16 = 1 ("out").
constexpr Row rowOf(int value) { return {Kind((value - 256) / 16), static_cast<size_t>((value - 256) % 16)}; }

struct NumberOption {
    const char* name;
    int CaptureOptions::*field;  // a whole number of at least 1
};
// A row's place is part of its getopt_long value and its index when parsing, so adding a row here
// is enough for the option to be recognised and stored.
const NumberOption numberOptions[] = {
    {"frames", &CaptureOptions::frames},
    {"every", &CaptureOptions::every},
};

struct PathOption {
    const char* name;
    std::string CaptureOptions::*field;  // not empty
    const char* what;                    // for "--input needs a script file"
};
const PathOption pathOptions[] = {
    {"input", &CaptureOptions::inputScript, "a script file"},
    {"out", &CaptureOptions::outDir, "a directory"},
    {"trace", &CaptureOptions::tracePath, "a file"},
    {"animation", &CaptureOptions::animationPath, "a file"},
};

struct FlagOption {
    const char* name;
    bool CaptureOptions::*field;
};
const FlagOption flagOptions[] = {
    {"last", &CaptureOptions::last},
    {"memory", &CaptureOptions::memory},
    {"inside", &CaptureOptions::inside},
    {"indices", &CaptureOptions::indices},
    {"no-mouse", &CaptureOptions::noMouse},
};

// --help (-h) and --version, which end the parse.
const char* const otherOptions[] = {"help", "version"};
// A seventeenth row would get the value of the next kind's first row, and rowOf would then pick
// the wrong table.
static_assert(std::size(numberOptions) <= 16 && std::size(pathOptions) <= 16 && std::size(flagOptions) <= 16,
              "16 options of a kind at most: getopt_long's values give each kind 16");
// The places 0 and 1 must follow the order of otherOptions; the values come to 304 and 305.
constexpr int helpValue = optionValue(Other, 0), versionValue = optionValue(Other, 1);

// getopt_long's table of them all, made once.
const std::vector<option>& longOptions() {
    static const std::vector<option> table = [] {
        std::vector<option> t;
        for (size_t i = 0; i < std::size(numberOptions); ++i)
            t.push_back({numberOptions[i].name, required_argument, nullptr, optionValue(Number, i)});
        for (size_t i = 0; i < std::size(pathOptions); ++i)
            t.push_back({pathOptions[i].name, required_argument, nullptr, optionValue(Path, i)});
        for (size_t i = 0; i < std::size(flagOptions); ++i)
            t.push_back({flagOptions[i].name, no_argument, nullptr, optionValue(Flag, i)});
        for (size_t i = 0; i < std::size(otherOptions); ++i)
            t.push_back({otherOptions[i], no_argument, nullptr, optionValue(Other, i)});
        // getopt_long finds the end of the table by this row of zeros; loops over the table skip
        // it by its null name.
        t.push_back({nullptr, 0, nullptr, 0});
        return t;
    }();
    return table;
}

// Gives the full name even when the user shortened it, so "--fr 0" is reported as --frames.
std::string nameOf(int value) {
    for (const option& o : longOptions())
        if (o.name && o.val == value) return std::string("--") + o.name;
    return "";
}

// What getopt_long is given: "--", a word that begins with "--" and a letter
// (an option, known or not), and -h. Any other word that begins with '-' is
// refused here; a word that does not is STEP.
enum class Word { Option, Refused, Step };
// "-" alone and an empty word count as STEP. "-1", "--1" and "-hx" are refused, so getopt_long
// meets no short option but a plain -h.
Word kindOf(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') return Word::Step;
    if (word == "-h" || word == "--") return Word::Option;
    const char c = word.size() > 2 && word[1] == '-' ? word[2] : '\0';
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? Word::Option : Word::Refused;
}

std::string unknown(const std::string& word) {
    return "unknown option " + quoted(word) + " (put -- before a STEP that begins with '-')";
}

// What is wrong with `word` ("--name" or "--name=value"), which getopt_long
// did not take: the option (`value`) takes no value, more than one option
// begins so, or none does.
std::string refusal(const std::string& word, int value) {
    // getopt_long leaves the option's value in optopt when a value was given to a flag, as in
    // "--last=1", and 0 when the name is unknown or ambiguous.
    if (value != 0) return nameOf(value) + " takes no value: " + quoted(word);
    // Without '=', find gives npos and the count stays huge, so substr runs to the end of the
    // word. "--in=3" gives "in", which matches input, inside and indices.
    const std::string name = word.substr(2, word.find('=') - 2);
    std::string candidates;
    int count = 0;
    for (const option& o : longOptions())
        if (o.name && std::string_view(o.name).substr(0, name.size()) == name)
            candidates += std::string(count++ ? ", --" : "--") + o.name;
    if (count > 1) return "ambiguous option " + quoted(word) + " (" + candidates + ")";
    return unknown(word);
}

}  // namespace

ParsedCommandLine parseCaptureCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    CaptureOptions& o = result.options;
    // Hands back a copy of the result with ok cleared, so that each error can leave the parser in
    // one return statement.
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };
    host::GetoptWords words("zol3d-capture", args);
    const int argc = words.argc();
    bool dashes = false;  // "--" ended the options
    // "+": the options end at the first word that is none.
    while (true) {
        // An optind of 0 makes glibc's getopt start afresh and stays so until its first call; the
        // first word to look at is then 1, after the program name.
        const int next = optind == 0 ? 1 : optind;
        if (next >= argc) break;
        const Word kind = kindOf(words[next]);
        if (kind == Word::Step) break;
        if (kind == Word::Refused) return fail(unknown(words[next]));
        // Must be noted before the call, which steps over "--" and returns -1. A plain STEP leaves
        // the loop above this line, so the flag stays false for it.
        dashes = words[next] == "--";
        // The ':' after '+' makes a missing value come back as ':' rather than '?', and keeps
        // getopt from printing messages of its own. An option that needs a value takes the next
        // word whatever it looks like: "--out --last" names a directory "--last".
        int c = getopt_long(argc, words.argv(), "+:h", longOptions().data(), nullptr);
        if (c == -1) break;  // "--", taken
        // -h has no table row; giving it --help's value lets rowOf handle both alike.
        if (c == 'h') c = helpValue;
        // optind has already moved past the word at fault, hence the - 1.
        if (c == '?') return fail(refusal(words[optind - 1], optopt));
        if (c == ':') {
            // Only Number and Path rows require a value, so whatever is not a Path here is a
            // Number.
            const Row missing = rowOf(optopt);
            return fail(nameOf(optopt) + " needs " +
                        (missing.kind == Path ? pathOptions[missing.place].what : "a number"));
        }
        const Row row = rowOf(c);
        switch (row.kind) {
        case Number: {
            // An option given twice overwrites the same member: "--every 2 --every 5" leaves 5.
            int& field = o.*numberOptions[row.place].field;
            if (!parseInteger(optarg, field) || field < 1)
                return fail(nameOf(c) + " needs a whole number of at least 1, not " + quoted(optarg));
            break;
        }
        case Path:
            // "--out=" arrives here as an empty string. It is refused because an empty path in
            // CaptureOptions means that the option was not given.
            if (*optarg == '\0') return fail(nameOf(c) + " needs " + pathOptions[row.place].what);
            o.*pathOptions[row.place].field = optarg;
            break;
        case Flag: o.*flagOptions[row.place].field = true; break;
        case Other:
            // Success at once: later words are not looked at and --out is not required, though an
            // error in an earlier word has already ended the parse.
            result.ok = true;
            (c == versionValue ? result.version : result.help) = true;
            return result;
        }
    }
    // optind counts the program name and args does not, hence the - 1. For "--out d 3" optind ends
    // at 3, so i is 2 and args[2] is "3".
    const size_t i = static_cast<size_t>((optind == 0 ? 1 : optind) - 1);
    // Options come before STEP: one after it would otherwise reach the
    // program as an argument of its own, and the tool would run without it.
    if (!dashes && i < args.size())
        for (size_t j = i + 1; j < args.size(); ++j)
            if (args[j].size() >= 2 && args[j][0] == '-')
                return fail("options come before STEP: " + quoted(args[j]) + " follows STEP " + quoted(args[i]) +
                            " (put -- before STEP to pass such words to the program)");
    // With no STEP, i equals args.size() and the range is empty, leaving the program without
    // arguments.
    o.programArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (o.outDir.empty()) return fail("--out DIR is required");
    result.ok = true;
    return result;
}

}  // namespace native

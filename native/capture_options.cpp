#include "native/capture_options.h"

#include <charconv>
#include <limits>

namespace native {

namespace {

template <typename T>
bool parseInteger(std::string_view text, T& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    if (first == last) return false;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

}  // namespace

const char* captureUsage() {
    return "usage: zol3d-capture [--frames N] [--input SCRIPT] [--indices] [--every N] [--last] [--no-mouse]\n"
           "                     --out DIR STEP\n"
           "  --frames N      stop after N page flips (default 1) or when the program ends\n"
           "  --input SCRIPT  scripted input, one command a line ('#' starts a comment):\n"
           "                    F mouse X Y [left] [right] [middle]   mouse reading from frame F on\n"
           "                    F key                                 a key waiting at frame F's poll\n"
           "  --indices       write frame-NNNN.pgm (palette indices) instead of frame-NNNN.png\n"
           "  --every N       write the pictures of frames N, 2N, 3N ... only (frames.tsv keeps every frame)\n"
           "  --last          write the last frame's picture only (with --every: that one too)\n"
           "  --no-mouse      run on a PC without a mouse driver\n"
           "  --out DIR       where frame pictures and frames.tsv go\n"
           "  --              ends the options, so that a STEP such as -1 is passed as it stands\n";
}

ParsedCommandLine parseCaptureCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    CaptureOptions& o = result.options;
    bool haveOut = false;
    size_t i = 0;
    auto fail = [&](std::string message) {
        result.ok = false;
        result.error = std::move(message);
        return result;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a.size() < 2 || a[0] != '-') break;  // STEP: the first argument that is no option
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--frames") {
            if (!value(v)) return fail("--frames needs a number");
            if (!parseInteger(v, o.frames) || o.frames < 1)
                return fail("--frames needs a whole number of at least 1, not '" + v + "'");
        } else if (a == "--every") {
            if (!value(v)) return fail("--every needs a number");
            if (!parseInteger(v, o.every) || o.every < 1)
                return fail("--every needs a whole number of at least 1, not '" + v + "'");
        } else if (a == "--last") {
            o.last = true;
        } else if (a == "--input") {
            if (!value(o.inputScript) || o.inputScript.empty()) return fail("--input needs a script file");
        } else if (a == "--out") {
            if (!value(o.outDir) || o.outDir.empty()) return fail("--out needs a directory");
            haveOut = true;
        } else if (a == "--indices") {
            o.indices = true;
        } else if (a == "--no-mouse") {
            o.noMouse = true;
        } else if (a == "--help" || a == "-h") {
            result.ok = true;
            result.help = true;
            return result;
        } else {
            return fail("unknown option '" + a + "' (put -- before a STEP that begins with '-')");
        }
    }
    o.programArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (!haveOut) return fail("--out DIR is required");
    result.ok = true;
    return result;
}

ParsedScript parseScript(std::string_view text) {
    ParsedScript result;
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        result.ok = false;
        result.error = "line " + std::to_string(lineNumber) + ": " + message;
        result.commands.clear();
        return result;
    };
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

        std::vector<std::string_view> words;
        size_t p = 0;
        while (p < line.size()) {
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
            size_t q = p;
            while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != '\r') ++q;
            if (q > p) words.push_back(line.substr(p, q - p));
            p = q;
        }
        if (words.empty()) continue;

        ScriptCommand c;
        c.line = lineNumber;
        if (!parseInteger(words[0], c.frame) || c.frame < 1)
            return fail("a command begins with its frame number (1 or more), not '" + std::string(words[0]) + "'");
        if (words.size() < 2) return fail("frame " + std::to_string(c.frame) + " has no command");
        if (words[1] == "key") {
            c.kind = CommandKind::Key;
            if (words.size() > 2) return fail("'key' takes nothing after it");
        } else if (words[1] == "mouse") {
            c.kind = CommandKind::Mouse;
            if (words.size() < 4) return fail("'mouse' needs X and Y");
            if (!parseInteger(words[2], c.x)) return fail("mouse X must be a whole number, not '" + std::string(words[2]) + "'");
            if (!parseInteger(words[3], c.y)) return fail("mouse Y must be a whole number, not '" + std::string(words[3]) + "'");
            for (size_t w = 4; w < words.size(); ++w) {
                uint16_t bit = 0;
                if (words[w] == "left") bit = 1;
                else if (words[w] == "right") bit = 2;
                else if (words[w] == "middle") bit = 4;
                else return fail("unknown mouse button '" + std::string(words[w]) + "' (left, right or middle)");
                if (c.buttons & bit) return fail("button '" + std::string(words[w]) + "' named twice");
                c.buttons = static_cast<uint16_t>(c.buttons | bit);
            }
        } else {
            return fail("unknown command '" + std::string(words[1]) + "' (mouse or key)");
        }
        result.commands.push_back(c);
    }
    result.ok = true;
    return result;
}

}  // namespace native

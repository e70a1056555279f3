#include "native/capture/capture_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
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

std::string quoted(std::string_view word) {
    constexpr size_t shown = 40;
    std::string q = "'";
    for (size_t i = 0; i < word.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            q.push_back(static_cast<char>(c));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            q += escape;
        }
    }
    if (word.size() > shown) q += "...' (" + std::to_string(word.size()) + " characters)";
    else q += "'";
    return q;
}

const char* captureUsage() {
    return "usage: zol3d-capture [--frames N] [--input SCRIPT] [--indices] [--every N] [--last] [--memory]\n"
           "                     [--trace FILE] [--animation FILE] [--no-mouse] --out DIR STEP\n"
           "  --frames N      stop after N page flips (default 1) or when the program ends\n"
           "  --input SCRIPT  scripted input, one command a line ('#' starts a comment):\n"
           "                    F mouse X Y [left] [right] [middle]   mouse reading from frame F on\n"
           "                    F key [NAME]                          a key typed before frame F's poll\n"
           "                                                          (Enter, a, A, Ctrl+c, F1, Up, ...; Space\n"
           "                                                          without a NAME)\n"
           "  --indices       write frame-NNNN.pgm (palette indices) instead of frame-NNNN.png\n"
           "  --every N       write the pictures of frames N, 2N, 3N ... only (frames.tsv keeps every frame)\n"
           "  --last          write the last frame's picture only (with --every: that one too)\n"
           "  --memory        beside each frame picture, memory-NNNN.png: all 256 KB of video memory as the\n"
           "                  logical screen, the area shown and the hidden page outlined\n"
           "  --trace FILE    every access of the run, one a line, grouped by frame\n"
           "  --animation FILE  every frame of the run as an animated GIF\n"
           "  --no-mouse      run on a PC without a mouse driver\n"
           "  --out DIR       where frame pictures and frames.tsv go; pictures of an earlier run there\n"
           "                  (frame-NNNN.png, frame-NNNN.pgm, memory-NNNN.png) are removed first\n"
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

bool ScriptParser::addLine(std::string_view line) {
    if (!error_.empty()) return false;
    ++lineNumber_;
    auto fail = [&](const std::string& message) {
        error_ = "line " + std::to_string(lineNumber_) + ": " + message;
        commands_.clear();
        return false;
    };
    if (line.size() > maxScriptLineLength)
        return fail("longer than " + std::to_string(maxScriptLineLength) + " characters");
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

    // At most the words of the longest command and one more, to name.
    std::string_view words[8];
    size_t count = 0;
    size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
        size_t q = p;
        while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != '\r') ++q;
        if (q > p && count < std::size(words)) words[count++] = line.substr(p, q - p);
        p = q;
    }
    if (count == 0) return true;

    ScriptCommand c;
    c.line = lineNumber_;
    if (!parseInteger(words[0], c.frame) || c.frame < 1)
        return fail("a command begins with its frame number (1 or more), not " + quoted(words[0]));
    if (count < 2) return fail("frame " + std::to_string(c.frame) + " has no command");
    if (words[1] == "key") {
        c.kind = CommandKind::Key;
        if (count > 3) return fail("'key' takes one key name at most");
        if (count == 3) {
            const auto known = keyIndex_.find(words[2]);
            if (known != keyIndex_.end()) {
                c.key = known->second;
            } else {
                emu::keyboard::ParsedKeyName name = emu::keyboard::parseKeyName(words[2]);
                if (!name.ok) return fail("key " + quoted(words[2]) + ": " + name.error);
                if (keys_.size() > 0xFFFF) return fail("more key names than a script may hold (65535)");
                c.key = static_cast<uint16_t>(keys_.size());
                keys_.push_back(std::move(name.events));
                keyIndex_.emplace(std::string(words[2]), c.key);
            }
        }
    } else if (words[1] == "mouse") {
        c.kind = CommandKind::Mouse;
        if (count < 4) return fail("'mouse' needs X and Y");
        if (!parseInteger(words[2], c.x)) return fail("mouse X must be a whole number, not " + quoted(words[2]));
        if (!parseInteger(words[3], c.y)) return fail("mouse Y must be a whole number, not " + quoted(words[3]));
        for (size_t w = 4; w < count; ++w) {
            uint16_t bit = 0;
            if (words[w] == "left") bit = 1;
            else if (words[w] == "right") bit = 2;
            else if (words[w] == "middle") bit = 4;
            else return fail("unknown mouse button " + quoted(words[w]) + " (left, right or middle)");
            if (c.buttons & bit) return fail("button " + quoted(words[w]) + " named twice");
            c.buttons = static_cast<uint16_t>(c.buttons | bit);
        }
    } else {
        return fail("unknown command " + quoted(words[1]) + " (mouse or key)");
    }
    commands_.push_back(c);
    return true;
}

ScriptKeys spaceBarOnly() {
    constexpr emu::keyboard::ScanKey space{0x39, false};
    return {{emu::keyboard::KeyEvent::press(space), emu::keyboard::KeyEvent::release(space)}};
}

ParsedScript ScriptParser::finish() {
    ParsedScript result;
    result.ok = error_.empty();
    result.error = std::move(error_);
    result.commands = std::move(commands_);
    if (result.ok) result.keys = std::move(keys_);
    return result;
}

ParsedScript parseScript(std::string_view text) {
    ScriptParser parser;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (!parser.addLine(text.substr(0, end))) break;
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return parser.finish();
}

std::string scriptTooLong() {
    return "longer than " + std::to_string(maxScriptBytes >> 20) + " MiB, the most a script may hold";
}

ParsedScript readScript(std::FILE* in) {
    ScriptParser parser;
    std::string line;   // the line read so far; never beyond the line limit and one more
    uint64_t total = 0;
    char buffer[65536];
    auto fail = [](std::string message) {
        ParsedScript r;
        r.error = std::move(message);
        return r;
    };
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n == 0) {
            if (std::ferror(in)) return fail(std::string("cannot read it: ") + std::strerror(errno));
            break;
        }
        total += n;
        if (total > maxScriptBytes)
            return fail(scriptTooLong());
        std::string_view chunk(buffer, n);
        while (!chunk.empty()) {
            const size_t end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            // A line beyond the limit is refused as soon as it is: keep only
            // enough of it to say so.
            line.append(piece.substr(0, std::min(piece.size(), maxScriptLineLength + 1 - line.size())));
            if (end == std::string_view::npos) {
                if (line.size() > maxScriptLineLength && !parser.addLine(line)) return parser.finish();
                break;
            }
            if (!parser.addLine(line)) return parser.finish();
            line.clear();
            chunk = chunk.substr(end + 1);
        }
    }
    if (!line.empty()) parser.addLine(line);
    return parser.finish();
}

ScriptSchedule::ScriptSchedule(std::vector<ScriptCommand> commands, ScriptKeys keys)
    : commands_(std::move(commands)), keys_(std::move(keys)) {
    // Line numbers ascend in script order, so this keeps a frame's commands
    // in the order the script gives them.
    std::sort(commands_.begin(), commands_.end(), [](const ScriptCommand& a, const ScriptCommand& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.line < b.line;
    });
}

std::span<const ScriptCommand> ScriptSchedule::commandsOf(int frame) {
    while (next_ < commands_.size() && commands_[next_].frame < frame) ++next_;
    size_t end = next_;
    while (end < commands_.size() && commands_[end].frame == frame) ++end;
    const std::span<const ScriptCommand> found(commands_.data() + next_, end - next_);
    next_ = end;
    return found;
}

}  // namespace native

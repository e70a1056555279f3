#include "native/script/script_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "native/script/key_names.h"
#include "native/script/words.h"

namespace native {

bool ScriptParser::fail(const std::string& message) {
    error_ = "line " + std::to_string(lineNumber_) + ": " + message;
    commands_.clear();
    return false;
}

// A key's name into c, each name parsed once and kept in keys_.
bool ScriptParser::addKey(std::string_view name, ScriptCommand& c) {
    if (const auto known = keyIndex_.find(name); known != keyIndex_.end()) {
        c.key = known->second;
        return true;
    }
    ParsedKeyName parsed = parseKeyName(name);
    if (!parsed.ok) return fail("key " + quoted(name) + ": " + parsed.error);
    if (keys_.size() > 0xFFFF) return fail("more key names than a script may hold (65535)");
    c.key = static_cast<uint16_t>(keys_.size());
    keys_.push_back(std::move(parsed.events));
    keyIndex_.emplace(std::string(name), c.key);
    return true;
}

// The button words of a mouse command, each at most once.
bool ScriptParser::addButtons(std::span<const std::string_view> words, ScriptCommand& c) {
    for (const std::string_view w : words) {
        const auto button = std::find_if(std::begin(buttonWords), std::end(buttonWords),
                                         [&](const ButtonWord& b) { return b.word == w; });
        if (button == std::end(buttonWords))
            return fail("unknown mouse button " + quoted(w) + " (left, right or middle)");
        if (c.buttons & button->bit) return fail("button " + quoted(w) + " named twice");
        c.buttons = static_cast<uint16_t>(c.buttons | button->bit);
    }
    return true;
}

bool ScriptParser::addLine(std::string_view line) {
    if (!error_.empty()) return false;
    ++lineNumber_;
    // A comment line may be of any length (a recorded session's header
    // holds the program's arguments whole); any other is refused beyond the
    // limit.
    const size_t first = line.find_first_not_of(" \t\r");
    const bool commentLine = first != std::string_view::npos && line[first] == scriptComment;
    if (line.size() > maxScriptLineLength && !commentLine)
        return fail("longer than " + std::to_string(maxScriptLineLength) + " characters");
    if (size_t comment = line.find(scriptComment); comment != std::string_view::npos) line = line.substr(0, comment);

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
    if (words[1] == keyCommand) {
        c.kind = CommandKind::Key;
        if (count > 3) return fail("'key' takes one key name at most");
        if (count == 3 && !addKey(words[2], c)) return false;
    } else if (words[1] == mouseCommand) {
        c.kind = CommandKind::Mouse;
        if (count < 4) return fail("'mouse' needs X and Y");
        if (!parseInteger(words[2], c.x)) return fail("mouse X must be a whole number, not " + quoted(words[2]));
        if (!parseInteger(words[3], c.y)) return fail("mouse Y must be a whole number, not " + quoted(words[3]));
        if (!addButtons(std::span<const std::string_view>(words + 4, count - 4), c)) return false;
    } else if (words[1] == stopCommand) {
        c.kind = CommandKind::Stop;
        if (count != 3) return fail("'stop' needs the number of lines, and only that");
        if (!parseInteger(words[2], c.x) || c.x < 0)
            return fail("stop: the lines drawn must be a whole number of at least 0, not " + quoted(words[2]));
    } else {
        return fail("unknown command " + quoted(words[1]) + " (mouse, key or stop)");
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
    bool dropping = false;  // the rest of a comment line beyond the limit: read, not kept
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
            // enough of it to say so. A comment is taken from that much, and
            // the rest of it dropped as it comes.
            if (!dropping) {
                line.append(piece.substr(0, std::min(piece.size(), maxScriptLineLength + 1 - line.size())));
                if (line.size() > maxScriptLineLength) {
                    if (!parser.addLine(line)) return parser.finish();
                    dropping = true;
                }
            }
            if (end == std::string_view::npos) break;
            if (!dropping && !parser.addLine(line)) return parser.finish();
            line.clear();
            dropping = false;
            chunk = chunk.substr(end + 1);
        }
    }
    if (!line.empty() && !dropping) parser.addLine(line);
    return parser.finish();
}

bool readScriptFile(const std::string& path, ParsedScript& script, std::string& error) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    struct stat info{};
    if (fstat(fileno(in), &info) == 0) {
        if (S_ISDIR(info.st_mode)) error = "is a directory, not a script";
        // A file known to be too long is refused before it is read.
        else if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > maxScriptBytes)
            error = scriptTooLong();
        if (!error.empty()) {
            std::fclose(in);
            return false;
        }
    }
    script = readScript(in);
    std::fclose(in);
    if (!script.ok) {
        error = script.error;
        return false;
    }
    return true;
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

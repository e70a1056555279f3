// The capture script's reader (the form: script.h): lines into commands,
// each key name into the keyboard events it means, and the commands by the
// frame they apply at.
#pragma once

#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/script/script.h"
#include "platform/emu/bios_keyboard.h"

namespace native {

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

// Lines are given one at a time, without their newline; the first bad one
// ends the parse.
class ScriptParser {
public:
    bool addLine(std::string_view line);  // false once a line was bad
    ParsedScript finish();

private:
    bool fail(const std::string& message);
    bool addKey(std::string_view name, ScriptCommand& c);
    bool addButtons(std::span<const std::string_view> words, ScriptCommand& c);

    int lineNumber_ = 0;
    std::string error_;
    std::vector<ScriptCommand> commands_;
    ScriptKeys keys_ = spaceBarOnly();
    std::map<std::string, uint16_t, std::less<>> keyIndex_;  // each name once in keys_
};

ParsedScript parseScript(std::string_view text);
// The script read from a stream as it comes, within the limits of script.h.
ParsedScript readScript(std::FILE* in);
// The script in the file at path: a directory or an unreadable file is an
// error, as is a file known to be beyond the limits before it is read.
bool readScriptFile(const std::string& path, ParsedScript& script, std::string& error);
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

}  // namespace native

// The emulated PC's DOS: its environment, its console, the programs it
// knows by name and its own command interpreter. Nothing of the host's
// environment or programs reaches it.

#include "platform/emu/dos.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/emu/bios_keyboard.h"
#include "platform/emu/bios_video.h"

namespace emu::dos {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The words of a command tail, split at runs of blanks and tabs.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// A load-and-execute request of program with a command tail, as the
// program or an interpreter at depth made it.
Execution execution(std::string program, std::string commandTail, uint8_t lengthByte, int depth) {
    Execution e;
    e.program = std::move(program);
    e.arguments = words(commandTail);
    e.commandTail = std::move(commandTail);
    e.lengthByte = lengthByte;
    e.depth = depth;
    return e;
}

// The request added to the machine's executions and logged; its index.
size_t request(Machine& m, Execution e) {
    m.executions.push_back(std::move(e));
    const size_t index = m.executions.size() - 1;
    // Logged before the program runs, so that its own calls follow.
    m.record(Event::execute(static_cast<uint32_t>(index)));
    return index;
}

// The line the console shows so far goes to the hook, and a new one starts.
void endLine(Machine& m) {
    std::string line;
    line.swap(m.consoleLine);
    if (m.onConsoleLine) m.onConsoleLine(line);
}

// Bytes written to the console: through the BIOS's teletype onto the
// screen, and line by line to the onConsoleLine hook.
void consoleWrite(Machine& m, const char* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto c = static_cast<uint8_t>(data[i]);
        m.console.push_back(static_cast<char>(c));
        if (c == '\t') {
            // The console driver expands a tab to the next column of eight.
            do {
                bios::teletype(m, ' ');
                m.consoleLine.push_back(' ');
            } while (m.cursorColumn % 8 != 0);
            continue;
        }
        bios::teletype(m, c);
        if (c == '\n') endLine(m);
        else if (c != '\r') m.consoleLine.push_back(static_cast<char>(c));
    }
}

}  // namespace

const char* environmentValue(const Machine& m, const char* name) {
    const size_t length = std::strlen(name);
    for (const std::string& entry : m.environment) {
        // DOS keeps names in upper case and compares them as they are.
        if (entry.size() > length && entry[length] == '=' && entry.compare(0, length, name) == 0)
            return entry.c_str() + length + 1;
    }
    return nullptr;
}

namespace {

// The full name DOS finds a program under: drive and folder as given, else
// the current folder C:\; the extension as given, else .COM.
std::string fullName(std::string name) {
    name = upper(name);
    std::replace(name.begin(), name.end(), '/', '\\');
    if (name.find(':') == std::string::npos) name = (name.empty() || name[0] != '\\' ? "C:\\" : "C:") + name;
    const size_t lastPart = name.find_last_of('\\') + 1;
    if (name.find('.', lastPart) == std::string::npos) name += ".COM";
    return name;
}

void runProgram(Machine& m, size_t index, DosProgram program);

// One level deeper while a child runs, however its run ends.
struct Deeper {
    Machine& m;
    explicit Deeper(Machine& machine) : m(machine) { ++m.depth; }
    ~Deeper() { --m.depth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
};

// COMMAND.COM of the emulated DOS: "/C command" runs the command and ends;
// a name it does not know gets DOS's message. Without /C an interpreter
// would read commands from the keyboard; this one has none to run and ends.
void interpret(Machine& m, const Execution& asked) {
    std::string tail = asked.commandTail;
    size_t at = tail.find_first_not_of(" \t");
    if (at == std::string::npos || at + 1 >= tail.size() || tail[at] != '/' ||
        (tail[at + 1] != 'c' && tail[at + 1] != 'C'))
        return;
    const std::vector<std::string> command = words(tail.substr(at + 2));
    if (command.empty()) return;
    const std::string name = fullName(command[0]);
    const auto known = m.programs.find(name);
    if (known == m.programs.end()) {
        static const char message[] = "Bad command or file name\r\n";
        consoleWrite(m, message, sizeof message - 1);
        return;
    }
    std::string childTail;
    for (size_t i = 1; i < command.size(); ++i) childTail += (i > 1 ? " " : "") + command[i];
    const auto lengthByte = static_cast<uint8_t>(std::min<size_t>(childTail.size(), 126));
    runProgram(m, request(m, execution(name, std::move(childTail), lengthByte, asked.depth + 1)), known->second);
}

void runProgram(Machine& m, size_t index, DosProgram program) {
    Execution& e = m.executions[index];
    e.ran = true;
    ArgumentVector args(e.program, e.arguments);
    int code = 0;
    {
        const Deeper deeper(m);
        code = emu::callProgram(program, args.argc(), args.argv());
    }
    m.executions[index].exitCode = code;  // e may have moved: a child's child was added
}

// Runs executions[index], as load-and-execute does.
void execute(Machine& m, size_t index) {
    const std::string name = upper(m.executions[index].program);
    if (name == commandInterpreter) {
        m.executions[index].ran = true;
        const Execution asked = m.executions[index];
        {
            const Deeper deeper(m);
            interpret(m, asked);
        }
        m.executions[index].exitCode = 0;
        return;
    }
    const auto known = m.programs.find(name);
    if (known == m.programs.end()) {
        m.executions[index].error = dosFileNotFound;
        return;
    }
    runProgram(m, index, known->second);
}

}  // namespace

void loadAndExecute(Machine& m, const char* program, const uint8_t* commandTail) {
    std::string tail;
    uint8_t lengthByte = 0;
    if (commandTail) {
        lengthByte = commandTail[0];
        // The tail's text ends at the carriage return, at most 126 characters.
        for (unsigned i = 1; i <= 127 && commandTail[i] != '\r'; ++i) tail.push_back(static_cast<char>(commandTail[i]));
    }
    execute(m, request(m, execution(program ? program : "", std::move(tail), lengthByte, m.depth)));
}

uint16_t write(Machine& m, uint16_t handle, const char* data, uint16_t count) {
    if (handle > 2) return 0;
    consoleWrite(m, data, count);
    return count;
}

uint8_t flushAndReadKey(Machine& m) {
    m.keys.clear();
    if (m.waitForKey) m.waitForKey();
    const uint8_t c = keyboard::readCharacter(m);
    if (c != 0) bios::teletype(m, c);
    return c;
}

void terminate(Machine& m, uint8_t code) {
    if (!m.consoleLine.empty()) endLine(m);
    if (m.depth == 0) {
        m.terminated = true;
        m.exitCode = code;
    }
    endProgram(code);
}

}  // namespace emu::dos

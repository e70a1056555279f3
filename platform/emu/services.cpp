// The machine interface of platform/platform.h over the emulated PC, and the
// BIOS, DOS and mouse services behind it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/emu/adapter.h"

extern char** environ;

namespace emu {

namespace {

bool graphicsMouseRange(const Machine& m) { return m.videoMode == 0x13; }

// The terminal settings of the final key wait: from before it, and its
// character mode. consoleChanged: the terminal may differ from
// consoleBefore; consoleWaits: the character mode is wanted. Each flag is
// set only once the settings it stands for are stored.
termios consoleBefore{};
termios consoleWaiting{};
volatile sig_atomic_t consoleChanged = 0;
volatile sig_atomic_t consoleWaits = 0;

// One byte of standard input, -1 at its end or on an error; a signal
// handled meanwhile does not end the read.
int readOneByte() {
    unsigned char ch = 0;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &ch, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? ch : -1;  // -1 at end of input
}

}  // namespace

void restoreConsole() {
    if (consoleChanged) tcsetattr(STDIN_FILENO, TCSANOW, &consoleBefore);
}

void resumeConsoleWait() {
    if (consoleWaits) tcsetattr(STDIN_FILENO, TCSANOW, &consoleWaiting);
}

Machine& machine() {
    static Machine* const instance = [] {
        auto* m = new Machine;
        m->reset();
        return m;
    }();
    return *instance;
}

void Machine::reset() {
    static_cast<MachineState&>(*this) = MachineState{};
    adapter::setVideoMode(*this, 0x03);  // what the BIOS leaves at power-on
}

void Machine::noteUnmodelled(Unmodelled what, uint16_t address, uint32_t value) {
    const Event e = Event::unmodelled(what, address, value);
    record(e);
    if (unmodelled.size() < maxUnmodelled) unmodelled.push_back(e);
    ++unmodelledCount;
}

void Machine::setMouse(int x, int y, uint16_t buttons) {
    mouseX = std::clamp(x, 0, 639);
    mouseY = std::clamp(y, 0, 199);
    mouseButtons = buttons;
}

void Machine::pressKey(uint8_t key) { keys.push_back(key); }

}  // namespace emu

using emu::Event;

void outByte(uint16_t port, uint8_t value) {
    auto& m = emu::machine();
    m.record(Event::outByte(port, value));
    emu::adapter::writePort(m, port, value);
}

void outWord(uint16_t port, uint16_t value) {
    auto& m = emu::machine();
    m.record(Event::outWord(port, value));
    emu::adapter::writePort(m, port, static_cast<uint8_t>(value));
    emu::adapter::writePort(m, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t inByte(uint16_t port) {
    auto& m = emu::machine();
    // Logged before the adapter answers, so that a note of what it does not
    // model follows the read it is about.
    const size_t at = m.log.size();
    m.record(Event::inByte(port, 0));
    const uint8_t value = emu::adapter::readPort(m, port);
    if (m.logging) m.log[at].value = value;
    return value;
}

void storeByte(uint16_t offset, uint8_t value) {
    auto& m = emu::machine();
    m.record(Event::storeByte(offset, value));
    emu::adapter::storeVideoByte(m, offset, value);
}

void storeWord(uint16_t offset, uint16_t value) {
    auto& m = emu::machine();
    m.record(Event::storeWord(offset, value));
    emu::adapter::fillVideo(m, offset, value, 2, 1);
}

void storeDword(uint16_t offset, uint32_t value) {
    auto& m = emu::machine();
    m.record(Event::storeDword(offset, value));
    emu::adapter::fillVideo(m, offset, value, 4, 1);
}

void fillWords(uint16_t offset, uint16_t value, uint16_t count) {
    auto& m = emu::machine();
    m.record(Event::fillWords(offset, value, count));
    emu::adapter::fillVideo(m, offset, value, 2, count);
}

void fillDwords(uint16_t offset, uint32_t value, uint16_t count) {
    auto& m = emu::machine();
    m.record(Event::fillDwords(offset, value, count));
    emu::adapter::fillVideo(m, offset, value, 4, count);
}

void disableInterrupts() {
    auto& m = emu::machine();
    m.record(Event::disableInterrupts());
    m.interruptsEnabled = false;
}

void enableInterrupts() {
    auto& m = emu::machine();
    m.record(Event::enableInterrupts());
    m.interruptsEnabled = true;
}

void biosSetVideoMode(uint8_t mode) {
    auto& m = emu::machine();
    m.record(Event::setVideoMode(mode));
    emu::adapter::setVideoMode(m, mode);
    m.attributeIndexState = true;
    if (m.onModeSet) m.onModeSet(mode);
}

void biosSetCursor(uint8_t page, uint8_t row, uint8_t column) {
    auto& m = emu::machine();
    m.record(Event::setCursor(page, row, column));
    m.cursorRow = row;
    m.cursorColumn = column;
    if (isatty(STDOUT_FILENO)) {
        std::printf("\x1b[%d;%dH", row + 1, column + 1);
        std::fflush(stdout);
    }
}

DisplayCombination biosDisplayCombination() {
    auto& m = emu::machine();
    m.record(Event::displayCombination(m.displayCombination.al, m.displayCombination.active));
    return m.displayCombination;
}

bool biosKeyWaiting() {
    auto& m = emu::machine();
    if (m.onKeyPoll) m.onKeyPoll();
    const bool waiting = !m.keys.empty();
    m.record(Event::keyWaiting(waiting));
    return waiting;
}

uint16_t mouseReset() {
    auto& m = emu::machine();
    uint16_t ax = 0;
    if (m.mousePresent) {
        ax = 0xFFFF;
        m.mouseX = 320;
        m.mouseY = 100;
        m.mouseButtons = 0;
    }
    m.record(Event::mouseReset(ax));
    return ax;
}

MouseRegisters mouseStatus() {
    auto& m = emu::machine();
    int x = std::clamp(m.mouseX, 0, 639);
    const int y = std::clamp(m.mouseY, 0, 199);
    if (emu::graphicsMouseRange(m)) x &= ~1;  // mode 13h: even columns only
    const MouseRegisters r{m.mouseButtons, static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    m.record(Event::mouseStatus(r.x, r.y, r.buttons));
    return r;
}

char dosSwitchChar() {
    auto& m = emu::machine();
    m.record(Event::switchChar('/'));
    return '/';
}

const char* environmentValue(const char* name) {
    auto& m = emu::machine();
    const char* value = m.getEnvironment ? m.getEnvironment(name) : std::getenv(name);
    m.record(Event::environment(value != nullptr));
    return value;
}

void dosExecute(const char* program, const uint8_t* commandTail) {
    auto& m = emu::machine();
    emu::Execution e;
    e.program = program ? program : "";
    if (commandTail) {
        e.lengthByte = commandTail[0];
        // The tail's text ends at the carriage return, at most 126 characters.
        for (unsigned i = 1; i <= 127 && commandTail[i] != '\r'; ++i)
            e.commandTail.push_back(static_cast<char>(commandTail[i]));
    }
    std::string word;
    for (char c : e.commandTail) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) e.arguments.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) e.arguments.push_back(word);

    if (m.runPrograms && !e.program.empty()) {
        std::vector<char*> argv;
        argv.push_back(e.program.data());
        for (auto& a : e.arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::fflush(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, e.program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            pid_t r;
            do {
                r = waitpid(pid, &status, 0);
            } while (r < 0 && errno == EINTR);
            e.ran = r == pid;
        }
    }
    m.executions.push_back(std::move(e));
    m.record(Event::execute(static_cast<uint32_t>(m.executions.size() - 1)));
}

void dosFlushAndReadKey() {
    auto& m = emu::machine();
    m.keys.clear();
    int c = 0;
    if (m.readKey) {
        c = m.readKey();
    } else if (isatty(STDIN_FILENO)) {
        std::fflush(stdout);
        termios saved{};
        const bool haveSettings = tcgetattr(STDIN_FILENO, &saved) == 0;
        tcflush(STDIN_FILENO, TCIFLUSH);
        if (haveSettings) {
            termios raw = saved;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
            raw.c_lflag |= ECHO;
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            emu::consoleBefore = saved;
            emu::consoleWaiting = raw;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            emu::consoleChanged = 1;
            emu::consoleWaits = 1;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        }
        c = emu::readOneByte();
        if (haveSettings) {
            emu::consoleWaits = 0;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            emu::consoleChanged = 0;
        }
    } else {
        // Not a terminal: DOS still echoes the character to standard output.
        c = emu::readOneByte();
        if (c >= 0) {
            std::fputc(c, stdout);
            std::fflush(stdout);
        }
    }
    if (c < 0) c = 0;
    m.record(Event::flushAndReadKey(static_cast<uint8_t>(c)));
}

void dosTerminate(uint8_t code) {
    auto& m = emu::machine();
    m.record(Event::terminate(code));
    m.terminated = true;
    m.exitCode = code;
    throw emu::ProgramExit{code};
}

double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }

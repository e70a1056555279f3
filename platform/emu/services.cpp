// The machine interface of platform/platform.h over the emulated PC, and the
// BIOS, DOS and mouse services behind it.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/emu/adapter.h"
#include "platform/emu/dos.h"

namespace emu {

namespace {

bool graphicsMouseRange(const Machine& m) { return m.videoMode == 0x13; }

}  // namespace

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

void Machine::keyEvent(keyboard::KeyEvent e) {
    const std::optional<uint16_t> word = keyboard.event(e);
    if (!word) return;
    if (*word == 0x0000) keys.clear();  // Ctrl+Break
    pressKey(*word);
}

bool Machine::pressKey(uint16_t word) {
    if (keys.size() >= keyBufferSize) return false;  // the BIOS beeps and drops it
    keys.push_back(word);
    if (onKeyStored) onKeyStored(word);
    return true;
}

}  // namespace emu

// The machine interface's calls on the emulated PC; the interface's
// functions forward to them (at the end of this file).
namespace emu::calls {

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
    if (m.onModeSet) m.onModeSet(mode);
}

void biosSetCursor(uint8_t page, uint8_t row, uint8_t column) {
    auto& m = emu::machine();
    m.record(Event::setCursor(page, row, column));
    // Page 0 is the only one the text mode shows here; the BIOS keeps the
    // others' cursors apart and leaves the CRTC's alone for them.
    if (page != 0) return;
    m.cursorRow = row;
    m.cursorColumn = column;
    emu::adapter::setCursorLocation(m);
}

DisplayCombination biosDisplayCombination() {
    auto& m = emu::machine();
    m.record(Event::displayCombination(m.displayCombination.al, m.displayCombination.active));
    return m.displayCombination;
}

// The keystrokes of the enhanced keyboard that the 83/84-key keyboard's
// BIOS never gave (F11, Alt+Tab, ...) are taken out unreported, as an
// IBM-compatible BIOS's AH=01h does.
bool biosKeyWaiting() {
    auto& m = emu::machine();
    if (m.onKeyPoll) m.onKeyPoll();
    while (!m.keys.empty() && emu::keyboard::enhancedOnly(m.keys.front())) m.keys.pop_front();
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
    const char* value = emu::dos::environmentValue(m, name);
    m.record(Event::environment(value != nullptr));
    return value;
}

void dosExecute(const char* program, const uint8_t* commandTail) {
    auto& m = emu::machine();
    emu::Execution e;
    e.program = program ? program : "";
    e.depth = m.depth;
    if (commandTail) {
        e.lengthByte = commandTail[0];
        // The tail's text ends at the carriage return, at most 126 characters.
        for (unsigned i = 1; i <= 127 && commandTail[i] != '\r'; ++i)
            e.commandTail.push_back(static_cast<char>(commandTail[i]));
    }
    e.arguments = emu::dos::words(e.commandTail);
    emu::dos::execute(m, emu::dos::request(m, std::move(e)));
}

uint16_t dosWrite(uint16_t handle, const char* data, uint16_t count) {
    auto& m = emu::machine();
    m.writes.emplace_back(data, count);
    m.record(Event::write(handle, static_cast<uint32_t>(m.writes.size() - 1), count));
    // Handles 0 to 2 are the console; nothing else is open.
    if (handle > 2) return 0;
    emu::dos::consoleWrite(m, data, count);
    return count;
}

// The type-ahead goes, then the next key is waited for and echoed on the
// screen (an extended key reads as 00h and shows nothing).
void dosFlushAndReadKey() {
    auto& m = emu::machine();
    m.keys.clear();
    if (m.keys.empty() && m.waitForKey) m.waitForKey();
    uint8_t c = 0;
    if (!m.keys.empty()) {
        c = static_cast<uint8_t>(emu::keyboard::compatibleForm(m.keys.front()));
        m.keys.pop_front();
    }
    if (c != 0) {
        emu::adapter::teletype(m, c);
        m.record(Event::teletype(c, static_cast<uint8_t>(m.cursorRow), static_cast<uint8_t>(m.cursorColumn)));
    }
    m.record(Event::flushAndReadKey(c));
}

[[noreturn]] void dosTerminate(uint8_t code) {
    auto& m = emu::machine();
    m.record(Event::terminate(code));
    emu::dos::flushConsole(m);
    if (m.depth == 0) {
        m.terminated = true;
        m.exitCode = code;
    }
    emu::endProgram(code);
}

double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }

}  // namespace emu::calls

#define ZOL_MACHINE_IMPLEMENTATION emu::calls
#include "platform/define_machine_calls.h"

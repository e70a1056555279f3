// The machine interface of platform/platform.h on the emulated PC: each call
// logs its event and hands the call to the device it reaches. The
// interface's functions forward to these (at the end of this file).

#include <cmath>

#include "platform/emu/bios_keyboard.h"
#include "platform/emu/bios_video.h"
#include "platform/emu/dos.h"
#include "platform/emu/mouse_driver.h"
#include "platform/emu/vga_memory.h"
#include "platform/emu/vga_ports.h"

namespace emu::calls {

namespace {

// After each port write and each store: the front end's look at the
// machine, when it asked for one (a step of one access).
inline void accessed(Machine& m) {
    if (m.onAccess) [[unlikely]] m.onAccess();
}

}  // namespace

void outByte(uint16_t port, uint8_t value) {
    auto& m = emu::machine();
    m.record(Event::outByte(port, value));
    vga::writePort(m, port, value);
    accessed(m);
}

void outWord(uint16_t port, uint16_t value) {
    auto& m = emu::machine();
    m.record(Event::outWord(port, value));
    vga::writePort(m, port, static_cast<uint8_t>(value));
    vga::writePort(m, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    accessed(m);
}

uint8_t inByte(uint16_t port) {
    auto& m = emu::machine();
    // Logged before the adapter answers, so that a note of what it does not
    // model follows the read it is about. The read may begin a retrace, whose
    // hook may start or stop the log and clear it: the answer goes into the
    // read's own entry only where that is still there.
    const bool logged = m.logging;
    const size_t at = m.log.size();
    m.record(Event::inByte(port, 0));
    const uint8_t value = vga::readPort(m, port);
    if (logged && at < m.log.size()) m.log[at].value = value;
    return value;
}

void storeByte(uint16_t offset, uint8_t value) {
    auto& m = emu::machine();
    m.record(Event::storeByte(offset, value));
    vga::storeVideoByte(m, offset, value);
    accessed(m);
}

void storeWord(uint16_t offset, uint16_t value) {
    auto& m = emu::machine();
    m.record(Event::storeWord(offset, value));
    vga::fillVideo(m, offset, value, 2, 1);
    accessed(m);
}

void storeDword(uint16_t offset, uint32_t value) {
    auto& m = emu::machine();
    m.record(Event::storeDword(offset, value));
    vga::fillVideo(m, offset, value, 4, 1);
    accessed(m);
}

void fillWords(uint16_t offset, uint16_t value, uint16_t count) {
    auto& m = emu::machine();
    m.record(Event::fillWords(offset, value, count));
    vga::fillVideo(m, offset, value, 2, count);
    accessed(m);
}

void fillDwords(uint16_t offset, uint32_t value, uint16_t count) {
    auto& m = emu::machine();
    m.record(Event::fillDwords(offset, value, count));
    vga::fillVideo(m, offset, value, 4, count);
    accessed(m);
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
    bios::setVideoMode(m, mode);
    if (m.onModeSet) m.onModeSet(mode);
}

void biosSetCursor(uint8_t page, uint8_t row, uint8_t column) {
    auto& m = emu::machine();
    m.record(Event::setCursor(page, row, column));
    bios::setCursor(m, page, row, column);
}

DisplayCombination biosDisplayCombination() {
    auto& m = emu::machine();
    m.record(Event::displayCombination(m.displayCombination.al, m.displayCombination.active));
    return m.displayCombination;
}

bool biosKeyWaiting() {
    auto& m = emu::machine();
    const bool waiting = keyboard::keyWaiting(m);
    m.record(Event::keyWaiting(waiting));
    return waiting;
}

uint16_t mouseReset() {
    auto& m = emu::machine();
    const uint16_t ax = mouse::reset(m);
    m.record(Event::mouseReset(ax));
    return ax;
}

MouseRegisters mouseStatus() {
    auto& m = emu::machine();
    const MouseRegisters r = mouse::status(m);
    m.record(Event::mouseStatus(r.x, r.y, r.buttons));
    return r;
}

char dosSwitchChar() {
    auto& m = emu::machine();
    m.record(Event::switchChar(dos::switchCharacter));
    return dos::switchCharacter;
}

const char* environmentValue(const char* name) {
    auto& m = emu::machine();
    const char* value = dos::environmentValue(m, name);
    m.record(Event::environment(value != nullptr));
    return value;
}

// The DOS logs the request itself, before the program it starts makes its
// own calls.
void dosExecute(const char* program, const uint8_t* commandTail) {
    dos::loadAndExecute(emu::machine(), program, commandTail);
}

uint16_t dosWrite(uint16_t handle, const char* data, uint16_t count) {
    auto& m = emu::machine();
    m.writes.emplace_back(data, count);
    m.record(Event::write(handle, static_cast<uint32_t>(m.writes.size() - 1), count));
    return dos::write(m, handle, data, count);
}

void dosFlushAndReadKey() {
    auto& m = emu::machine();
    const uint8_t c = dos::flushAndReadKey(m);
    m.record(Event::flushAndReadKey(c));
}

[[noreturn]] void dosTerminate(uint8_t code) {
    auto& m = emu::machine();
    m.record(Event::terminate(code));
    dos::terminate(m, code);
}

double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }

}  // namespace emu::calls

#define ZOL_MACHINE_IMPLEMENTATION emu::calls
#include "platform/define_machine_calls.h"

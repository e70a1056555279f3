// The stand-in machine under the i386 counting harness: every call of the
// machine interface, doing as little as a machine can. Port
// writes land in a table of ports and stores in a 64 KB window of plain
// memory; nothing is emulated. It counts what the program asked of it, so
// that the harness can check the frames against the capture tool's.
//
// Compiled with the DOS build's flags in 32-bit mode, like the program, so
// that the program's calls reach it with the program's own convention.
#include "bench/i386/standin.h"
#include "driver/driver.h"
#include "platform/platform.h"

StandInCounts standInCounts;
uint16_t standInMouseX;
uint16_t standInMouseY;
uint16_t standInButtons;
uint8_t standInWindow[65536];
uint16_t standInPorts[1024];

namespace {

constexpr uint16_t inputStatusPort = 0x3DA;

// Input Status 1 as the program's waits need it: display on, then vertical
// retrace (with display off), then display on again, one read each, so that
// flipPage's three waits pass on their first read.
constexpr uint8_t inputStatusCycle[3] = {0x00, 0x09, 0x00};
uint8_t inputStatusPhase;

void store(uint16_t offset, uint32_t value, uint16_t size) {
    for (uint16_t n = 0; n < size; ++n) {
        standInWindow[static_cast<uint16_t>(offset + n)] = static_cast<uint8_t>(value >> (8 * n));
    }
}

// count stores of size bytes from offset up, wrapping at 64 KB; a fill of
// one repeated byte that does not wrap (the page clears) in one go.
void fill(uint16_t offset, uint32_t value, uint16_t count, uint16_t size) {
    ++standInCounts.fills;
    const uint32_t bytes = uint32_t{count} * size;
    standInCounts.fillBytes += bytes;
    const auto low = static_cast<uint8_t>(value);
    if (offset + bytes <= sizeof standInWindow && value == low * (size == 2 ? 0x0101u : 0x01010101u)) {
        __builtin_memset(standInWindow + offset, low, bytes);
        return;
    }
    for (; count > 0; --count) {
        store(offset, value, size);
        offset = static_cast<uint16_t>(offset + size);
    }
}

}  // namespace

// The machine interface's calls; the interface's functions forward to them
// (at the end of this file).
namespace standin {

void outByte(uint16_t port, uint8_t value) {
    ++standInCounts.portWrites;
    standInPorts[port & 0x3FF] = value;
}

void outWord(uint16_t port, uint16_t value) {
    ++standInCounts.portWrites;
    standInPorts[port & 0x3FF] = value;
}

uint8_t inByte(uint16_t port) {
    ++standInCounts.portReads;
    if (port != inputStatusPort) {
        return 0;
    }
    const uint8_t value = inputStatusCycle[inputStatusPhase];
    inputStatusPhase = static_cast<uint8_t>(inputStatusPhase == 2 ? 0 : inputStatusPhase + 1);
    return value;
}

void storeByte(uint16_t offset, uint8_t value) {
    ++standInCounts.stores;
    standInWindow[offset] = value;
}

void storeWord(uint16_t offset, uint16_t value) {
    ++standInCounts.stores;
    store(offset, value, 2);
}

void storeDword(uint16_t offset, uint32_t value) {
    ++standInCounts.stores;
    store(offset, value, 4);
}

void fillWords(uint16_t offset, uint16_t value, uint16_t count) { fill(offset, value, count, 2); }
void fillDwords(uint16_t offset, uint32_t value, uint16_t count) { fill(offset, value, count, 4); }

void disableInterrupts() {}
void enableInterrupts() {}

void biosSetVideoMode(uint8_t) { inputStatusPhase = 0; }
void biosSetCursor(uint8_t, uint8_t, uint8_t) {}
DisplayCombination biosDisplayCombination() { return DisplayCombination{0x1A, 0x08}; }  // a VGA
bool biosKeyWaiting() { return harnessKeyPoll(); }

uint16_t mouseReset() { return 0xFFFF; }
MouseRegisters mouseStatus() { return MouseRegisters{standInButtons, standInMouseX, standInMouseY}; }

char dosSwitchChar() { return '/'; }
const char* environmentValue(const char*) { return nullptr; }
void dosExecute(const char*, const uint8_t*) {}
uint16_t dosWrite(uint16_t, const char*, uint16_t count) { return count; }
void dosFlushAndReadKey() {}
[[noreturn]] void dosTerminate(uint8_t code) { harnessTerminate(code); }

double sine(double x) {
    ++standInCounts.sines;
    return harnessSine(x);
}
double cosine(double x) {
    ++standInCounts.cosines;
    return harnessCosine(x);
}

}  // namespace standin

#define ZOL_MACHINE_IMPLEMENTATION standin
#include "platform/define_machine_calls.h"

void standInProgramMain(int argc, char** argv) { programMain(argc, argv); }

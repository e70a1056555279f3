// Common fixture of the emulated PC's tests: a session of the machine at
// power-on with no hooks, and the register helpers the tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/emu/emu.h"
#include "platform/vga_registers.h"
#include "tests/common/fresh_machine.h"

// A pixel value that depends on both coordinates in a way that no small
// shift of either maps onto another (a multiplicative hash).
inline uint8_t pattern(unsigned x, unsigned y) {
    return static_cast<uint8_t>(((x * 2654435761u) ^ (y * 40503u + 0x9E37u)) >> 11);
}

inline bool planesAllZero(const emu::Machine& m) {
    for (const auto& plane : m.planes)
        for (uint8_t b : plane)
            if (b != 0) return false;
    return true;
}

// A test's session of the emulated PC (testsupport::FreshMachineTest), with
// the register helpers the emulator's tests use.
class EmuTest : public testsupport::FreshMachineTest {
protected:

    static void setSequencer(uint8_t index, uint8_t value) {
        outWord(vgaregs::sequencerIndexPort, vgaregs::setting(index, value));
    }
    static void setCrtc(uint8_t index, uint8_t value) {
        outWord(vgaregs::crtcIndexPort, vgaregs::setting(index, value));
    }
    static uint8_t crtcRegister(uint8_t index) {
        outByte(vgaregs::crtcIndexPort, index);
        return inByte(vgaregs::crtcDataPort);
    }
    // Selects attribute register index (display on) and writes value, with
    // the flip-flop first put into its index state.
    static void setAttribute(uint8_t index, uint8_t value) {
        inByte(vgaregs::inputStatus1Port);
        outByte(vgaregs::attributePort, static_cast<uint8_t>(vgaregs::attrDisplayOn | index));
        outByte(vgaregs::attributePort, value);
    }
    // Polls 3DAh until the start of the next vertical retrace, so that the
    // CRTC has latched its start address for the frame on screen.
    static void waitForRetrace() {
        while (inByte(vgaregs::inputStatus1Port) & vgaregs::statusVerticalRetrace) {}
        while (!(inByte(vgaregs::inputStatus1Port) & vgaregs::statusVerticalRetrace)) {}
    }
    // The unchained mode the program sets up: BIOS mode 13h, chain-4 off,
    // byte mode, Offset register = offset.
    static void setUnchained(uint8_t offset) {
        using namespace vgaregs;
        biosSetVideoMode(biosGraphicsMode);
        setSequencer(seqMemoryMode, memoryModeOddEvenOff | memoryModeExtended);
        setCrtc(crtcVerticalRetraceEnd, static_cast<uint8_t>(crtcRegister(crtcVerticalRetraceEnd) & ~retraceEndProtect));
        setCrtc(crtcUnderlineLocation, 0x00);
        setCrtc(crtcModeControl, 0xE3);
        setCrtc(crtcOffset, offset);
    }
};

// Common fixture of the emulated PC's tests: a machine at power-on with no
// hooks, and the register helpers the tests use.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/emu/emu.h"

inline bool planesAllZero(const emu::Machine& m) {
    for (const auto& plane : m.planes)
        for (uint8_t b : plane)
            if (b != 0) return false;
    return true;
}

class EmuTest : public testing::Test {
protected:
    emu::Machine& m = emu::machine();

    void SetUp() override {
        m.onKeyPoll = nullptr;
        m.onFrame = nullptr;
        m.onModeSet = nullptr;
        m.getEnvironment = nullptr;
        m.readKey = nullptr;
        m.reset();
    }
    void TearDown() override { SetUp(); }

    static void setSequencer(uint8_t index, uint8_t value) {
        outWord(0x3C4, static_cast<uint16_t>(value << 8 | index));
    }
    static void setCrtc(uint8_t index, uint8_t value) {
        outWord(0x3D4, static_cast<uint16_t>(value << 8 | index));
    }
    static uint8_t crtcRegister(uint8_t index) {
        outByte(0x3D4, index);
        return inByte(0x3D5);
    }
    // Selects attribute register index (display on) and writes value, with
    // the flip-flop first put into its index state.
    static void setAttribute(uint8_t index, uint8_t value) {
        inByte(0x3DA);
        outByte(0x3C0, static_cast<uint8_t>(0x20 | index));
        outByte(0x3C0, value);
    }
    // Polls 3DAh until the start of the next vertical retrace, so that the
    // CRTC has latched its start address for the frame on screen.
    static void waitForRetrace() {
        while (inByte(0x3DA) & 0x08) {}
        while (!(inByte(0x3DA) & 0x08)) {}
    }
    // The unchained mode the program sets up: BIOS mode 13h, chain-4 off,
    // byte mode, Offset register = offset.
    static void setUnchained(uint8_t offset) {
        biosSetVideoMode(0x13);
        setSequencer(0x04, 0x06);
        setCrtc(0x11, static_cast<uint8_t>(crtcRegister(0x11) & 0x7F));
        setCrtc(0x14, 0x00);
        setCrtc(0x17, 0xE3);
        setCrtc(0x13, offset);
    }
};

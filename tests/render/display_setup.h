// The display brought up the way the driver does at start, for tests and
// tools that draw real frames on the emulated PC.
#pragma once

#include "platform/emu/emu.h"
#include "render/render.h"
#include "tests/common/fresh_machine.h"
#include "tests/render/support.h"
#include "vga/vga.h"

namespace support {

inline void startDisplay() {
    testsupport::freshMachine();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    viewportMaxX = 359.0f;
    viewportMaxY = 299.0f;
    setGreyPalette();
    translationX = 10.0f;
}

}  // namespace support

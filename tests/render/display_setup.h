// The display brought up by the program's own start-up, for tests and tools
// that draw real frames on the emulated PC.
#pragma once

#include "driver/driver.h"
#include "platform/emu/emu.h"
#include "render/render.h"
#include "tests/common/fresh_machine.h"

namespace support {

// A fresh machine and the program's start-up on it (driver/driver.h): the
// display in its mode with two pages and the grey palette, and the state
// the frames start from.
inline void startDisplay() {
    testsupport::freshMachine();
    startUp();
}

}  // namespace support

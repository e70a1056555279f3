// The DOS mouse driver of the emulated PC (INT 33h): its reset and its
// position and button status, over the pointer that the front end or a test
// script moves (Machine::setMouse).
#pragma once

#include <cstdint>

#include "platform/emu/machine.h"

namespace emu::mouse {

// The driver's range, whatever the video mode: 640 x 200 positions, the
// reset putting the pointer at its centre.
inline constexpr int rangeX = 640;
inline constexpr int rangeY = 200;

// AX=0000h: FFFFh with the pointer at the centre and no button down, or 0
// when no driver is present (Machine::mousePresent).
uint16_t reset(Machine& m);

// AX=0003h: the buttons and the position, clamped to the range; in mode
// 13h, whose 320 pixels a row cover the range two by two, even columns only.
MouseRegisters status(const Machine& m);

}  // namespace emu::mouse

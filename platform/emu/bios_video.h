// The video BIOS of the emulated PC (INT 10h): what its mode set, cursor and
// teletype calls do to the adapter's registers and memory.
#pragma once

#include <cstdint>

#include "platform/emu/machine.h"

namespace emu::bios {

// INT 10h AH=00h's part in the registers: a mode the BIOS sets (13h or 03h)
// loads its register tables and palette, with the indices, the flip-flop and
// the DAC's positions at their start; any other mode changes nothing but the
// flip-flop, which every mode call leaves at its index. False for those.
// The capture tool's trace follows its copy of the registers by it too.
bool setModeRegisters(VgaRegisters& r, uint8_t mode);

// INT 10h AH=00h: the registers of a BIOS mode (13h or 03h), with memory as
// the BIOS leaves it (cleared; for the text mode its blank screen of grey on
// black, the font in plane 2 and the cursor home); for another mode, a note
// that it is not modelled.
void setVideoMode(Machine& m, uint8_t mode);

// INT 10h AH=02h: the cursor of page; for page 0, the one shown, the CRTC's
// cursor location follows it.
void setCursor(Machine& m, uint8_t page, uint8_t row, uint8_t column);

// INT 10h AH=0Eh on page 0: the character at the cursor, or the bell,
// backspace, line feed and carriage return, scrolling at the last row;
// logged as a Teletype event.
void teletype(Machine& m, uint8_t c);

}  // namespace emu::bios

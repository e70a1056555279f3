// Inside the emulated PC: the VGA adapter's port, memory and clock model
// that the platform functions (services.cpp) call. Not for the program.
#pragma once

#include <cstdint>

#include "platform/emu/emu.h"

namespace emu::adapter {

// Port accesses as the adapter sees them (no logging here).
void writePort(Machine& m, uint16_t port, uint8_t value);
uint8_t readPort(Machine& m, uint16_t port);

// One byte stored through the A000h window at offset.
void storeVideoByte(Machine& m, uint16_t offset, uint8_t value);

// INT 10h AH=00h: load the registers of a BIOS mode (13h or 03h).
void setVideoMode(Machine& m, uint8_t mode);

// Input Status 1 at the current time; then the clock moves to the next edge.
uint8_t readInputStatus(Machine& m);

// The bits of Input Status 1 at emulated time t (bit 0 blanking, bit 3
// vertical retrace) and the first time after t at which one of them changes.
uint8_t inputStatusAt(uint64_t t);
uint64_t nextEdgeAfter(uint64_t t);

// Line of the frame on which the vertical retrace begins and the line after
// its end (mode 13h timing: lines 412 and 413).
inline constexpr uint32_t retraceStartLine = 412;
inline constexpr uint32_t retraceEndLine = 414;
inline constexpr uint32_t displayedLines = 400;
inline constexpr uint32_t displayedDots = 640;

}  // namespace emu::adapter

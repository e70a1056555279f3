// Inside the emulated PC: the VGA adapter's port, memory and clock model
// that the platform functions (services.cpp) call. Not for the program.
#pragma once

#include <cstdint>

#include "platform/emu/emu.h"
#include "platform/vga_registers.h"

namespace emu::adapter {

// Port accesses as the adapter sees them (no logging here).
void writePort(Machine& m, uint16_t port, uint8_t value);
uint8_t readPort(Machine& m, uint16_t port);

// One byte stored through the A000h window at offset: nothing in a text
// mode; with chain-4 the plane offset & 3 at offset & FFFCh, when the Map
// Mask enables it; otherwise each plane the Map Mask enables at offset.
inline void storeVideoByte(Machine& m, uint16_t offset, uint8_t value) {
    if (m.textMode) return;
    const unsigned mapMask = m.sequencer[vgaregs::seqMapMask];
    if (m.sequencer[vgaregs::seqMemoryMode] & vgaregs::memoryModeChain4) {
        const unsigned plane = offset & 3u;
        if (mapMask & (1u << plane)) m.planes[plane][offset & 0xFFFCu] = value;
        return;
    }
    if (mapMask & 1u) m.planes[0][offset] = value;
    if (mapMask & 2u) m.planes[1][offset] = value;
    if (mapMask & 4u) m.planes[2][offset] = value;
    if (mapMask & 8u) m.planes[3][offset] = value;
}

// count units of `size` bytes (2 or 4) of value, little-endian, stored
// through the window from offset upward, the offset wrapping at 64 KB: the
// same memory as count * size calls of storeVideoByte, a plane at a time.
void fillVideo(Machine& m, uint16_t offset, uint32_t value, unsigned size, uint32_t count);

// INT 10h AH=00h: load the registers of a BIOS mode (13h or 03h), with
// memory as the BIOS leaves it (the text mode's blank screen and font).
void setVideoMode(Machine& m, uint8_t mode);

// The text mode (text.cpp). loadTextMode: the mode set's blank screen of
// grey on black, the font in plane 2, the cursor home. setCursorLocation:
// the CRTC's cursor location from the BIOS's cursor (as INT 10h AH=02h
// leaves it). teletype: INT 10h AH=0Eh on page 0: the character at the
// cursor, or the bell, backspace, line feed and carriage return, scrolling
// at the last row. scanOutText: the text mode's part of Machine::scanOut.
void loadTextMode(Machine& m);
void setCursorLocation(Machine& m);
void teletype(Machine& m, uint8_t c);
void scanOutText(const Machine& m, Picture& picture);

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

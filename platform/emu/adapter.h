// Inside the emulated PC: the VGA adapter's port, memory and clock model
// that the platform functions (services.cpp) call. Not for the program; the
// capture tool's trace decodes the access log by the register rules here.
#pragma once

#include <cstdint>

#include "platform/emu/emu.h"
#include "platform/vga_registers.h"

namespace emu::adapter {

// Port accesses as the adapter sees them (no logging here).
void writePort(Machine& m, uint16_t port, uint8_t value);
uint8_t readPort(Machine& m, uint16_t port);

// ---- the register rules, on the registers alone ----------------------------
// writePort and readPort are these and the notes of what is not modelled;
// 3DAh's bits come from the clock (readInputStatus).

// What a port access reached.
enum class Reached : uint8_t {
    Nothing,         // no register of the adapter here (or the absent Graphics Controller)
    SequencerIndex,  // index: the register the index chose
    Sequencer,       // index: the register
    CrtcIndex,       // index: the register the index chose
    Crtc,            // index: the register
    MiscOutput,
    AttributeIndex,  // index: the register the index chose
    Attribute,       // index: the register
    DacReadIndex,
    DacWriteIndex,
    DacData,         // index: the DAC entry, component: 0 red, 1 green, 2 blue
    InputStatus,
};

struct Access {
    Reached reached = Reached::Nothing;
    uint8_t index = 0;
    uint8_t component = 0;
    uint8_t value = 0xFF;     // reads: the byte read (3DAh: from the clock, not here)
    bool unmodelled = false;  // the access is one the adapter does not model as a VGA would
    Unmodelled what{};        // and which
};

// A byte written to a port: the register it reaches takes it (the CRTC's
// 00h-07h but for bit 4 of 07h not while 11h protects them), the attribute
// flip-flop turns, the DAC's position moves.
Access writeRegister(VgaRegisters& r, uint16_t port, uint8_t value);
// A byte read from a port: 3DAh puts the attribute flip-flop back to its
// index, a 3C9h read moves the DAC's read position.
Access readRegister(VgaRegisters& r, uint16_t port);
// INT 10h AH=00h's part in the registers: a mode the BIOS sets (13h or 03h)
// loads its register tables and palette, with the indices, the flip-flop and
// the DAC's positions at their start; any other mode changes nothing but the
// flip-flop, which every mode call leaves at its index. False for those.
bool setModeRegisters(VgaRegisters& r, uint8_t mode);

// The register the Sequencer's and the CRTC's data ports reach: the low
// three and the low five bits of their index.
inline uint8_t sequencerRegister(uint8_t index) { return index & 0x07; }
inline uint8_t crtcRegister(uint8_t index) { return index & 0x1F; }

// The CRTC's start address, from its high and low registers.
inline uint16_t startAddress(const VgaRegisters& r) {
    return static_cast<uint16_t>(r.crtc[vgaregs::crtcStartAddressHigh] << 8 | r.crtc[vgaregs::crtcStartAddressLow]);
}
// The CRTC's Offset register as the step of its address counter from one
// row to the next: in the 256-colour mode's byte addressing, the bytes of a
// line in each plane; in the text mode, the characters of a row.
inline unsigned lineStep(uint8_t offset) { return offset * 2u; }
// Horizontal PEL Panning as the pixels the 256-colour mode's picture moves
// left: half its low four bits.
inline unsigned panPixels(uint8_t pelPanning) { return (pelPanning & 0x0Fu) / 2u; }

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
// memory as the BIOS leaves it (the text mode's blank screen and font); for
// another mode, a note that it is not modelled.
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

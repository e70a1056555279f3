// Names of the VGA's ports, register indices and bits that the program and the
// emulated PC share: the display layer and the line drawer program the adapter
// with them, the emulator decodes the same accesses by them, and the tests'
// helpers drive the emulated adapter with them. The sequences the tests
// expect are spelled as plain numbers from the VGA's register documentation
// instead, so that a wrong value here cannot agree with itself in both the
// code and its test. Only what the program, the emulator or a test's helper
// touches is named here.
//
// Freestanding: included by the real-mode build too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vgaregs {

// A register's name by its index in its unit, as the trace prints it; each
// unit's table stands beside its indices below, and a register without a
// name there goes by its number.
struct RegisterName {
    uint8_t index;
    const char* name;
};

template <std::size_t N>
constexpr const char* registerName(const RegisterName (&names)[N], uint8_t index) {
    for (const RegisterName& n : names)
        if (n.index == index) return n.name;
    return nullptr;
}

// ---- ports (colour addresses) -----------------------------------------------
inline constexpr uint16_t attributePort = 0x3C0;       // index/data, one flip-flop
inline constexpr uint16_t attributeReadPort = 0x3C1;
inline constexpr uint16_t miscOutputWritePort = 0x3C2;
inline constexpr uint16_t sequencerIndexPort = 0x3C4;
inline constexpr uint16_t sequencerDataPort = 0x3C5;
inline constexpr uint16_t dacReadIndexPort = 0x3C7;
inline constexpr uint16_t dacWriteIndexPort = 0x3C8;
inline constexpr uint16_t dacDataPort = 0x3C9;
inline constexpr uint16_t miscOutputReadPort = 0x3CC;
inline constexpr uint16_t graphicsIndexPort = 0x3CE;
inline constexpr uint16_t graphicsDataPort = 0x3CF;
inline constexpr uint16_t crtcIndexPort = 0x3D4;
inline constexpr uint16_t crtcDataPort = 0x3D5;
inline constexpr uint16_t inputStatus1Port = 0x3DA;

// ---- Sequencer (3C4h/3C5h) --------------------------------------------------
inline constexpr uint8_t seqReset = 0x00;
inline constexpr uint8_t seqClockingMode = 0x01;
inline constexpr uint8_t seqMapMask = 0x02;
inline constexpr uint8_t seqCharacterMapSelect = 0x03;
inline constexpr uint8_t seqMemoryMode = 0x04;

inline constexpr RegisterName sequencerNames[] = {
    {seqReset, "Reset"},
    {seqClockingMode, "Clocking Mode"},
    {seqMapMask, "Map Mask"},
    {seqCharacterMapSelect, "Character Map Select"},
    {seqMemoryMode, "Memory Mode"},
};

inline constexpr uint8_t clockingEightDots = 0x01;     // in 01h: 8-dot characters, else 9

inline constexpr uint8_t resetSynchronous = 0x01;      // bit 1 clear: synchronous reset
inline constexpr uint8_t resetRunning = 0x03;          // both reset bits set: running

inline constexpr uint8_t memoryModeExtended = 0x02;    // all 256 KB addressable
inline constexpr uint8_t memoryModeOddEvenOff = 0x04;
inline constexpr uint8_t memoryModeChain4 = 0x08;

inline constexpr uint8_t allPlanes = 0x0F;             // Map Mask: planes 0-3

// ---- CRT Controller (3D4h/3D5h) ---------------------------------------------
inline constexpr uint8_t crtcHorizontalDisplayEnd = 0x01;
inline constexpr uint8_t crtcOverflow = 0x07;
inline constexpr uint8_t crtcMaximumScanLine = 0x09;
inline constexpr uint8_t crtcCursorStart = 0x0A;
inline constexpr uint8_t crtcCursorEnd = 0x0B;
inline constexpr uint8_t crtcStartAddressHigh = 0x0C;
inline constexpr uint8_t crtcStartAddressLow = 0x0D;
inline constexpr uint8_t crtcCursorLocationHigh = 0x0E;
inline constexpr uint8_t crtcCursorLocationLow = 0x0F;
inline constexpr uint8_t crtcVerticalRetraceEnd = 0x11;
inline constexpr uint8_t crtcVerticalDisplayEnd = 0x12;
inline constexpr uint8_t crtcOffset = 0x13;
inline constexpr uint8_t crtcUnderlineLocation = 0x14;
inline constexpr uint8_t crtcModeControl = 0x17;
inline constexpr uint8_t crtcLineCompare = 0x18;
inline constexpr uint8_t crtcLastProtected = 0x07;     // 00h-07h are write-protected

inline constexpr RegisterName crtcNames[] = {
    {crtcHorizontalDisplayEnd, "Horizontal Display End"},
    {crtcOverflow, "Overflow"},
    {crtcMaximumScanLine, "Maximum Scan Line"},
    {crtcCursorStart, "Cursor Start"},
    {crtcCursorEnd, "Cursor End"},
    {crtcStartAddressHigh, "Start Address High"},
    {crtcStartAddressLow, "Start Address Low"},
    {crtcCursorLocationHigh, "Cursor Location High"},
    {crtcCursorLocationLow, "Cursor Location Low"},
    {crtcVerticalRetraceEnd, "Vertical Retrace End"},
    {crtcVerticalDisplayEnd, "Vertical Display End"},
    {crtcOffset, "Offset"},
    {crtcUnderlineLocation, "Underline Location"},
    {crtcModeControl, "Mode Control"},
    {crtcLineCompare, "Line Compare"},
};

inline constexpr uint8_t retraceEndProtect = 0x80;     // in 11h: protects 00h-07h
inline constexpr uint8_t overflowLineCompare8 = 0x10;  // in 07h: the one bit protection spares
inline constexpr uint8_t scanLineDouble = 0x80;        // in 09h: each line scanned twice
inline constexpr uint8_t scanLineLineCompare9 = 0x40;  // in 09h: bit 9 of the line compare
inline constexpr uint8_t scanLineCountMask = 0x1F;     // in 09h: scan lines per row - 1
inline constexpr uint8_t underlineDoubleword = 0x40;   // in 14h: doubleword addressing
inline constexpr uint8_t modeControlByteMode = 0x40;   // in 17h: byte addressing
inline constexpr uint8_t cursorOff = 0x20;             // in 0Ah: no cursor

// ---- Attribute Controller (3C0h) --------------------------------------------
inline constexpr uint8_t attrModeControl = 0x10;
inline constexpr uint8_t attrOverscanColour = 0x11;
inline constexpr uint8_t attrPelPanning = 0x13;
inline constexpr uint8_t attrColourSelect = 0x14;

inline constexpr RegisterName attributeNames[] = {
    {attrModeControl, "Mode Control"},
    {attrOverscanColour, "Overscan Colour"},
    {attrPelPanning, "Horizontal PEL Panning"},
    {attrColourSelect, "Colour Select"},
};
inline constexpr uint8_t attrDisplayOn = 0x20;         // in the index byte: video enabled
inline constexpr uint8_t attrIndexMask = 0x1F;

// ---- Input Status 1 (3DAh) --------------------------------------------------
inline constexpr uint8_t statusDisplayDisabled = 0x01; // in any retrace interval
inline constexpr uint8_t statusVerticalRetrace = 0x08;

// ---- the DAC ----------------------------------------------------------------
inline constexpr uint8_t dacComponentMask = 0x3F;      // 6 bits a component

// ---- BIOS video modes (INT 10h AH=00h) --------------------------------------
inline constexpr uint8_t biosTextMode = 0x03;          // 80 x 25 colour text
inline constexpr uint8_t biosGraphicsMode = 0x13;      // 320 x 200, 256 colours

// An index/data register setting as one 16-bit port write: index in the low
// byte, value in the high byte.
constexpr uint16_t setting(uint8_t index, uint8_t value) {
    return static_cast<uint16_t>(value << 8 | index);
}

}  // namespace vgaregs

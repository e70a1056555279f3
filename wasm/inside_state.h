// What the inside view's drawing module (zol3d-inside.wasm, inside_draw.cpp)
// draws from, as the light engine's module (inside_view.cpp) writes it and
// the page copies it from the one module's memory into the other's: one
// block of bytes, little-endian as wasm is, laid out by the struct below
// (both modules are compiled from this header by the same compiler, so
// they lay it out alike; the offsets are fixed by the static_asserts), then
// the tail of DOS calls the listed accesses refer to, then video memory.
// An emu::Event is 12 bytes: its Op (u8), a byte of padding, the address
// (u16), the value (u32) and the count (u32).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/emu/event.h"
#include "platform/emu/machine.h"

namespace wasm {

// The accesses the picture lists at most (inside::traceLines).
inline constexpr uint32_t insideEvents = 15;

struct InsideState {
    uint32_t size;        // bytes of the whole block, the tail and the planes included
    int32_t form;         // 1: video memory as the logical screen; 2: the planes
    uint32_t generation;  // a new one: the view was shown afresh, the picture is drawn whole
    int32_t frame;        // the frame on its way
    int32_t linesDrawn;   // its lines drawn so far
    uint32_t tailBytes;   // the DOS calls' records after the struct
    uint64_t retraces;    // retraces begun in the frame so far
    uint64_t portWrites, stores, fills;  // the frame's accesses so far
    uint8_t hiddenPresent;               // the program's hidden page: whether it has one,
    uint8_t zero;                        // nought, for the alignment
    uint16_t hiddenOffset, hiddenLines;  // where it starts and its rows
    uint16_t bytesPerLine, pageBytes;    // the program's page layout
    uint16_t latchedStartAddress;        // the start address the last retrace took
    int32_t cursorRow, cursorColumn;     // the BIOS's cursor
    uint32_t executions, writes;         // how many DOS executions and writes the run has made
    uint32_t eventCount;                 // the accesses listed, up to insideEvents, oldest first
    emu::Event events[insideEvents];
    emu::VgaRegisters registers;  // the adapter's registers now
    emu::VgaRegisters decoder;    // the registers just before the first listed access
};

static_assert(offsetof(InsideState, retraces) == 24);
static_assert(offsetof(InsideState, hiddenPresent) == 56);
static_assert(offsetof(InsideState, cursorRow) == 68);
static_assert(offsetof(InsideState, eventCount) == 84);
static_assert(sizeof(emu::Event) == 12 && offsetof(InsideState, events) == 88);
static_assert(offsetof(InsideState, registers) == 88 + 12 * insideEvents);

// The tail: for each listed access that is a DOS execution or write whose
// record the run has, its place in `events` (u32), then for an execution
// the program's name and its command tail (each a u32 length and the
// bytes), the length byte (u8), the level (i32), whether it ran (u8), the
// error (u16) and the return code (i32); for a write its bytes (a u32
// length and the bytes). The planes follow the tail at the next multiple
// of 4: plane 0's 64 KB, then planes 1, 2 and 3.
inline constexpr size_t planesAt(size_t tailBytes) { return (sizeof(InsideState) + tailBytes + 3) & ~size_t{3}; }
inline constexpr size_t planeBytes = 4 * 65536;

}  // namespace wasm

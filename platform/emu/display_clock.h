// The display clock of the emulated PC: the CRTC's mode 13h timing as
// Input Status 1 (3DAh) shows it, the vertical retrace at which the CRTC
// latches its start address and a frame is scanned out, and the clock that
// moves emulated time from edge to edge of those bits: at once (virtual) or
// never ahead of the wall clock (real time). A read of 3DAh runs
// readInputStatus, inline here; only a retrace's start and the real-time
// clock's waits leave it for display_clock.cpp.
#pragma once

#include <cstdint>

#include "platform/emu/machine.h"
#include "platform/vga_registers.h"

namespace emu::vga {

// Line of the frame on which the vertical retrace begins and the line after
// its end (mode 13h timing: lines 412 and 413).
inline constexpr uint32_t retraceStartLine = 412;
inline constexpr uint32_t retraceEndLine = 414;
inline constexpr uint32_t displayedLines = 400;
inline constexpr uint32_t displayedDots = 640;

// The bits of Input Status 1 at emulated time t (bit 0 blanking, bit 3
// vertical retrace) and the first time after t at which one of them changes.
uint8_t inputStatusAt(uint64_t t);
uint64_t nextEdgeAfter(uint64_t t);

// Input Status 1 at emulated time t and the next time one of its bits
// changes, from one reading of t's place in its frame.
struct Edge {
    uint8_t bits;
    uint64_t next;
};

inline Edge edgeAt(uint64_t t) {
    using namespace vgaregs;
    const uint64_t frameStart = t - t % dotsPerFrame;
    const auto phase = static_cast<uint32_t>(t - frameStart);
    const uint32_t line = phase / dotsPerLine;
    const uint32_t dot = phase - line * dotsPerLine;
    uint8_t bits = 0;
    if (line >= displayedLines || dot >= displayedDots) bits |= statusDisplayDisabled;
    if (line >= retraceStartLine && line < retraceEndLine) bits |= statusVerticalRetrace;
    uint32_t next;
    if (line < displayedLines) {
        if (dot < displayedDots)
            next = line * dotsPerLine + displayedDots;   // blanking begins
        else if (line + 1 < displayedLines)
            next = (line + 1) * dotsPerLine;             // next line shows
        else
            next = retraceStartLine * dotsPerLine;       // vertical retrace
    } else if (line < retraceStartLine) {
        next = retraceStartLine * dotsPerLine;
    } else if (line < retraceEndLine) {
        next = retraceEndLine * dotsPerLine;
    } else {
        next = dotsPerFrame;                             // next frame shows
    }
    return {bits, frameStart + next};
}

// Whether emulated time t is the start of a vertical retrace. Time moves
// from edge to edge of 3DAh, and each retrace start is one of them.
inline bool retraceBeginsAt(uint64_t t) { return t % dotsPerFrame == uint64_t{retraceStartLine} * dotsPerLine; }

// The real-time clock's part of a move to the edge `next`: the wall clock's
// origin taken when the clock has just been switched to real time, and the
// sleep until a retrace's start is due.
void followWallClock(Machine& m, uint64_t next);
// The start of a vertical retrace: the CRTC takes its start address, the
// frame is counted and, with onFrame set, scanned out and handed to it.
void beginRetrace(Machine& m);

// Input Status 1 at the current time; then the clock moves to the next edge.
//
// The real-time clock runs the emulated time freely between retraces and
// holds it back only where a vertical retrace begins: that edge is not
// reached before its time on the wall clock (origin + emulated time), so
// the program sees every edge in order, shows at most one frame per
// retrace, and sleeps once a frame instead of at every edge of 3DAh. A
// retrace already due (the program fell behind) is reached at once, so a
// lag is won back.
inline uint8_t readInputStatus(Machine& m) {
    const Edge edge = edgeAt(m.dots);
    if (m.clockMode == ClockMode::RealTime) {
        if (m.originClockMode != ClockMode::RealTime || retraceBeginsAt(edge.next)) followWallClock(m, edge.next);
    } else {
        m.originClockMode = m.clockMode;
    }
    m.dots = edge.next;
    if (retraceBeginsAt(edge.next)) beginRetrace(m);
    return edge.bits;
}

}  // namespace emu::vga

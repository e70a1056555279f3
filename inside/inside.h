// The inside view: what the emulated PC holds and does at one moment of a
// frame, as one picture of 640 x 1024: all of video memory in one of two
// forms, beside it the frame's counts and the registers that the program
// sets, under it the frame's last accesses as the trace writes them. The window shows it beside the
// screen, the capture tool writes it for a frame, the page draws it under
// its canvas: the same picture from the same state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inside/memory_picture.h"
#include "platform/emu/emu.h"

namespace inside {

inline constexpr int width = 640;
inline constexpr int height = 1024;
// The accesses the picture lists, newest last.
inline constexpr size_t traceLines = 15;

enum class MemoryForm : uint8_t {
    Screen,  // the logical screen, as the capture tool's memory picture draws it
    Planes,  // the four planes side by side: byte n of plane p is pixel 4n + p
};

// What the picture says of the program's frame beside the machine's state.
struct Moment {
    int frame = 0;                   // as the capture tool and the recorder number frames
    int linesDrawn = 0;              // drawLine calls of this frame that have returned
    uint64_t retraces = 0;           // vertical retraces begun in this frame so far
    HiddenPage hidden;       // the page the program draws into
    emu::AccessCounts counts;        // the frame's accesses so far, as frames.tsv counts them
    std::vector<std::string> trace;  // the last accesses, newest last
};

emu::RgbImage picture(const emu::Machine& m, MemoryForm form, const Moment& moment);

// The four planes side by side, each as many pixels wide as a line has
// bytes, at most `lines` lines: the DAC's colours of the bytes, the area the
// screen shows and the hidden page outlined in each plane.
emu::RgbImage planesPicture(const emu::Machine& m, const HiddenPage& hidden, unsigned lines);

}  // namespace inside

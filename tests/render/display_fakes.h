// Recording stand-ins for the display layer and for the machine's sine and
// cosine, linked into the renderer's unit tests instead of vga/, line/ and
// the emulated PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "render/render.h"

namespace fakes {

enum class Call { Clear, Line, Flip };

struct Record {
    Call call;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint16_t colour = 0, pageOffset = 0;  // drawLine
    uint16_t panX = 0, panY = 0;          // flipPage
    int16_t segmentIndex = 0;             // the renderer's index during the call
    double sines[3] = {0, 0, 0};          // the renderer's sines during the call
    // The projection's variables during the call: those of the second end
    // point, for drawLine.
    WorkPoint workPoint{};
    float tempP = 0, tempQ = 0, tempR = 0;
    float scaleX = 0, scaleY = 0;
    uint16_t controlWord = 0;             // the x87 control word in force (0 without an x87)
    size_t trigCallsBefore = 0;           // sine and cosine calls made so far
};

extern std::vector<Record> calls;

// The sine and cosine calls of the renderer, in order; the fakes answer
// with the C library's values.
enum class Trig { Sine, Cosine };
struct TrigCall {
    Trig which;
    double argument;
    bool operator==(const TrigCall&) const = default;
};
extern std::vector<TrigCall> trigCalls;
// Run inside the fake clearHiddenPage and after each fake drawLine, to
// change state behind the renderer's back.
extern std::function<void()> onClear;
extern std::function<void()> afterLine;

void reset();

}  // namespace fakes

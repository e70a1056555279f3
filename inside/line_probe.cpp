#include "inside/line_probe.h"

#include "line/line.h"

namespace inside {

uint64_t linesDrawn = 0;
std::function<void()> onLineDrawn;

}  // namespace inside

// drawLine(int16_t, int16_t, int16_t, int16_t, uint16_t, uint16_t) by its
// linkage name: ld --wrap sends the program's calls here and __real_ to it.
extern "C" void __real__Z8drawLinesssstt(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour,
                                         uint16_t pageOffset);

extern "C" void __wrap__Z8drawLinesssstt(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t colour,
                                         uint16_t pageOffset) {
    __real__Z8drawLinesssstt(x1, y1, x2, y2, colour, pageOffset);
    ++inside::linesDrawn;
    if (inside::onLineDrawn) inside::onLineDrawn();
}

// The program's lines as they are drawn, for the inside view's count and for
// stepping a line at a time: drawLine is wrapped at link time (ld --wrap,
// the link option of the zol_line_probe library), so that the program's own
// code stays as it is, and each call that returns is counted here.
#pragma once

#include <cstdint>
#include <functional>

namespace inside {

// drawLine calls that have returned since the program started.
extern uint64_t linesDrawn;
// Called after each of them, when set: a front end's step stops there.
extern std::function<void()> onLineDrawn;

}  // namespace inside

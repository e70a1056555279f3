// What drawLine costs on the emulated PC: a line across the page against
// lines whose far ends lie tens of thousands of pixels outside it. The cost
// of a clipped line should follow its visible part.
#include <benchmark/benchmark.h>

#include "line/line.h"
#include "platform/emu/emu.h"
#include "vga/vga.h"

namespace {

void prepare() {
    emu::machine().reset();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    emu::machine().logging = false;
}

void line(benchmark::State& state, int x1, int y1, int x2, int y2) {
    prepare();
    for (auto _ : state) {
        drawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                 static_cast<int16_t>(y2), 7, 32400);
    }
}

BENCHMARK_CAPTURE(line, diagonalInside, 0, 0, 359, 359);
BENCHMARK_CAPTURE(line, diagonalFarEnds, -32768, -32768, 32767, 32767);
BENCHMARK_CAPTURE(line, flatInside, 0, 100, 359, 101);
BENCHMARK_CAPTURE(line, flatFarEnds, -32768, 100, 32767, 101);
BENCHMARK_CAPTURE(line, steepFarEnds, 5, 32767, 6, -32768);
BENCHMARK_CAPTURE(line, missesThePage, -32768, 32767, 32767, -32768);
BENCHMARK_CAPTURE(line, shortInside, 10, 10, 13, 11);

}  // namespace

BENCHMARK_MAIN();

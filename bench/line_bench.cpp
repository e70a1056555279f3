// What drawLine costs natively, on the emulated PC with its log off: per
// pixel for each of the four kinds of line inside the page (the rate is in
// pixels), and whole lines whose far ends lie tens of thousands of pixels
// outside it, whose cost should follow their visible part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "line/line.h"
#include "platform/emu/emu.h"
#include "vga/vga.h"

namespace {

// The program's layout: 360-pixel lines, two pages of 360 rows.
void prepare() {
    emu::machine().reset();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    emu::machine().logging = false;
}

void draw(benchmark::State& state, int x1, int y1, int x2, int y2) {
    for (auto _ : state) {
        drawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                 static_cast<int16_t>(y2), 7, 32400);
    }
}

// A line of the kind given, inside the page, of state.range(0) pixels.
void perPixel(benchmark::State& state, int dxPerPixel, int dyPerPixel, int dxOver, int dyOver) {
    prepare();
    const int pixels = static_cast<int>(state.range(0));
    const int steps = pixels - 1;
    const int x1 = 3, y1 = 5;
    const int x2 = x1 + steps * dxPerPixel / dxOver;
    const int y2 = y1 + steps * dyPerPixel / dyOver;
    draw(state, x1, y1, x2, y2);
    state.SetItemsProcessed(state.iterations() * pixels);
}

void vertical(benchmark::State& state) { perPixel(state, 0, 1, 1, 1); }
void horizontal(benchmark::State& state) { perPixel(state, 1, 0, 1, 1); }
void shallow(benchmark::State& state) { perPixel(state, 1, 2, 1, 3); }   // 2 rows every 3 columns
void steep(benchmark::State& state) { perPixel(state, 2, 1, 3, 1); }     // 2 columns every 3 rows

BENCHMARK(vertical)->Arg(4)->Arg(64)->Arg(350);
BENCHMARK(horizontal)->Arg(4)->Arg(64)->Arg(350);
BENCHMARK(shallow)->Arg(4)->Arg(64)->Arg(350);
BENCHMARK(steep)->Arg(4)->Arg(64)->Arg(350);

void line(benchmark::State& state, int x1, int y1, int x2, int y2) {
    prepare();
    draw(state, x1, y1, x2, y2);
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

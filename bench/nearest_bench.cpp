// What nearest() costs natively: the projected values of a frame (a few
// hundred either side of 0, with fractions), halfway cases among them, and
// values that fail its range check (NaN, out of range). It runs in the
// rounding that renderFrame sets, round to nearest.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "render/render.h"

namespace {

// Worked out in long double and taken bit for bit (with the software type
// forced, see render/extended.h).
std::vector<Extended> values(bool outOfRange) {
    std::vector<Extended> v;
    for (int i = -1600; i <= 1600; ++i) {
        v.push_back(Extended(outOfRange ? (i % 2 ? std::numeric_limits<long double>::quiet_NaN() : 40000.0L * i)
                                        : i / 4.0L + i * 1e-5L));
    }
    return v;
}

void run(benchmark::State& state, bool outOfRange) {
    const std::vector<Extended> v = values(outOfRange);
    for (auto _ : state) {
        for (const Extended x : v) {
            benchmark::DoNotOptimize(nearest(x));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}

void inRange(benchmark::State& state) { run(state, false); }
void outOfRange(benchmark::State& state) { run(state, true); }

BENCHMARK(inRange);
BENCHMARK(outOfRange);

}  // namespace

BENCHMARK_MAIN();

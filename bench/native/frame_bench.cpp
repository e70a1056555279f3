// One frame of zol3d on the emulated PC, in the parts the window pays for at
// every retrace: the program's frame (clear, projection, lines, page flip on
// the virtual clock), the scan-out of the picture, the test whether it
// changed, and its scaling into a window, whole or the part that changed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "driver/driver.h"
#include "inside/frame_watch.h"
#include "inside/live_picture.h"
#include "native/window/geometry.h"
#include "platform/emu/emu.h"
#include "render/render.h"

namespace {

// The machine after the program's start-up, as programMain leaves it before
// its first frame, with the virtual clock and nothing attached.
emu::Machine& startedMachine() {
    // The view state as loaded, so that every benchmark starts from it.
    static const double loadedAngles[3] = {angles[0], angles[1], angles[2]};
    static const int16_t loadedDistance = viewDistance;
    for (int i = 0; i < 3; ++i) angles[i] = loadedAngles[i];
    viewDistance = loadedDistance;
    emu::Machine& m = emu::startMachine({});
    rotationStep = 0.05f;
    startUp();
    return m;
}

// The pointer moving: every frame turns the logo one step about two axes.
void turn() {
    angles[0] += 0.05;
    angles[2] -= 0.05;
}

void ProgramFrame(benchmark::State& state) {
    startedMachine();
    for (auto _ : state) {
        turn();
        renderFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProgramFrame)->Unit(benchmark::kMicrosecond);

// The frame with nothing turning: the same work, the same picture.
void ProgramFrameStill(benchmark::State& state) {
    startedMachine();
    for (auto _ : state) renderFrame();
}
BENCHMARK(ProgramFrameStill)->Unit(benchmark::kMicrosecond);

void ScanOut(benchmark::State& state) {
    emu::Machine& m = startedMachine();
    turn();
    renderFrame();
    renderFrame();
    for (auto _ : state) {
        emu::Picture picture = m.scanOut();
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(ScanOut)->Unit(benchmark::kMicrosecond);

// What the window does at a retrace to find that the picture did not change.
void UnchangedPictureTest(benchmark::State& state) {
    emu::Machine& m = startedMachine();
    renderFrame();
    const emu::Picture shown = m.scanOut();
    for (auto _ : state) {
        emu::Picture picture = m.scanOut();
        benchmark::DoNotOptimize(picture);
        bool same = picture.index == shown.index && picture.palette == shown.palette;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(UnchangedPictureTest)->Unit(benchmark::kMicrosecond);

// The picture's palette as 32-bit XRGB pixels.
void xrgbColours(const emu::Picture& picture, uint32_t (&colours)[256]) {
    for (int i = 0; i < 256; ++i)
        colours[i] = uint32_t{picture.palette[i].r} << 16 | uint32_t{picture.palette[i].g} << 8 | picture.palette[i].b;
}

// The picture scaled into a window of width x height (the tables made once).
void Scale(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    emu::Machine& m = startedMachine();
    turn();
    renderFrame();
    const emu::Picture picture = m.scanOut();
    uint32_t colours[256];
    xrgbColours(picture, colours);
    const native::ScaleTables tables = native::scaleTables(w, h, emu::Picture::graphicsWidth, emu::Picture::graphicsHeight);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (auto _ : state) {
        native::drawScaled(picture.index.data(), colours, 0, tables, reinterpret_cast<uint8_t*>(pixels.data()),
                           static_cast<ptrdiff_t>(w) * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()) * 4);
}
BENCHMARK(Scale)->Args({640, 480})->Args({800, 400})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

// What the window draws while the pointer moves: the window pixels of the
// source pixels in which one frame's picture differs from the one before
// (share: the part of the window presented, their bounding box).
void ScaleChangedPart(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    emu::Machine& m = startedMachine();
    turn();
    renderFrame();
    const emu::Picture before = m.scanOut();
    turn();
    renderFrame();
    const emu::Picture picture = m.scanOut();
    uint32_t colours[256];
    xrgbColours(picture, colours);
    const native::ScaleTables tables = native::scaleTables(w, h, emu::Picture::graphicsWidth, emu::Picture::graphicsHeight);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    native::Rect area;
    for (auto _ : state) {
        const native::Rect changed = native::changedArea(picture.index.data(), before.index.data(),
                                                         emu::Picture::graphicsWidth, emu::Picture::graphicsHeight);
        area = native::windowArea(tables, changed);
        native::drawChanged(picture.index.data(), before.index.data(), colours, tables,
                            reinterpret_cast<uint8_t*>(pixels.data()), static_cast<ptrdiff_t>(w) * 4, changed);
        benchmark::ClobberMemory();
    }
    state.counters["share"] = static_cast<double>(area.w) * area.h / (static_cast<double>(w) * h);
}
BENCHMARK(ScaleChangedPart)->Args({640, 480})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

// The inside view while the logo turns: each frame logged, then the
// picture of it made, the watch moved on and the log cleared, as the window
// does at each key poll with the view shown.
void InsideFrame(benchmark::State& state) {
    emu::Machine& m = startedMachine();
    m.logging = true;
    inside::FrameWatch watch(m, 1);
    m.clearLog();
    const auto form = static_cast<inside::MemoryForm>(state.range(0));
    int frame = 1;
    for (auto _ : state) {
        turn();
        renderFrame();
        emu::RgbImage picture = watch.picture(m, form);
        benchmark::DoNotOptimize(picture);
        watch.begin(m, ++frame);
        m.clearLog();
    }
}
BENCHMARK(InsideFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same picture kept from frame to frame and drawn again where it
// changed, as the window keeps it (share: the part of it drawn again).
void InsideFrameKept(benchmark::State& state) {
    emu::Machine& m = startedMachine();
    m.logging = true;
    inside::FrameWatch watch(m, 1);
    m.clearLog();
    const auto form = static_cast<inside::MemoryForm>(state.range(0));
    inside::LivePicture live;
    int frame = 1;
    double drawn = 0;
    for (auto _ : state) {
        turn();
        renderFrame();
        benchmark::DoNotOptimize(live.update(m, form, watch.moment(m)));
        for (const inside::Area& a : live.changed()) drawn += static_cast<double>(a.w) * a.h;
        watch.begin(m, ++frame);
        m.clearLog();
    }
    state.counters["share"] = drawn / (static_cast<double>(state.iterations()) * inside::width * inside::height);
}
BENCHMARK(InsideFrameKept)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The display clock of the emulated PC: the wall clock that the real-time
// clock follows, the start of each vertical retrace, and the runs of
// emulated time to the next one.

#include "platform/emu/display_clock.h"

#include <time.h>

#include <cerrno>
#include <chrono>

#include "platform/emu/vga_ports.h"

namespace emu::vga {

namespace {

// std::chrono::steady_clock is CLOCK_MONOTONIC, the clock sleepUntilNs
// sleeps on.
int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps until the steady clock reads ns (at once when it is past).
void sleepUntilNs(int64_t ns) {
    if (ns <= 0) return;  // long past
    const timespec due{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {}
}

// Nanoseconds of wall time that d dots of the dot clock take.
int64_t dotsToNs(uint64_t d) {
    return static_cast<int64_t>(static_cast<long double>(d) * 1e9L / static_cast<long double>(dotClockHz));
}

}  // namespace

uint8_t inputStatusAt(uint64_t t) { return edgeAt(t).bits; }

uint64_t nextEdgeAfter(uint64_t t) { return edgeAt(t).next; }

void followWallClock(Machine& m, uint64_t next) {
    const int64_t pace = m.slowdown > 1 ? m.slowdown : 1;
    if (m.originClockMode != ClockMode::RealTime) {
        m.realTimeOriginNs = steadyNowNs() - dotsToNs(m.dots) * pace;
        m.originClockMode = ClockMode::RealTime;
    }
    if (retraceBeginsAt(next)) sleepUntilNs(m.realTimeOriginNs + dotsToNs(next) * pace);
}

void beginRetrace(Machine& m) {
    m.latchedStartAddress = startAddress(m);
    ++m.frames;
    if (m.onFrame) {
        m.scanOut(m.retracePicture);
        m.onFrame(m.retracePicture);
    }
}

}  // namespace emu::vga

namespace emu {

void Machine::runToNextRetrace() {
    const uint64_t framesBefore = frames;
    // As reads of 3DAh move the clock, without their side effect on the
    // attribute flip-flop.
    while (frames == framesBefore) vga::readInputStatus(*this);
}

}  // namespace emu

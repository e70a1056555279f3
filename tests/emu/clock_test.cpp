// The display clock behind Input Status 1: its edges at mode 13h timing, the
// frames it starts, and the two clock modes.

#include <time.h>

#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "tests/emu/emu_fixture.h"

namespace {

using ClockTest = EmuTest;

struct StatusRun {
    uint8_t bits;
    uint64_t length;
    bool operator==(const StatusRun&) const = default;
};

// What Input Status 1 shows over one frame from its first displayed line:
// 400 lines of 640 displayed and 160 blanked dots, the last blanking running
// on into the vertical blanking, the retrace on lines 412 and 413, and the
// blanking up to the end of line 448.
std::vector<StatusRun> expectedFrame() {
    std::vector<StatusRun> runs;
    for (int line = 0; line < 399; ++line) {
        runs.push_back({0x00, 640});
        runs.push_back({0x01, 160});
    }
    runs.push_back({0x00, 640});
    runs.push_back({0x01, 160 + 12 * 800});
    runs.push_back({0x09, 2 * 800});
    runs.push_back({0x01, 35 * 800});
    return runs;
}

TEST_F(ClockTest, EveryReadSeesTheNextEdgeOfTheModeThirteenTiming) {
    std::vector<StatusRun> frame = expectedFrame();
    uint64_t total = 0;
    for (const StatusRun& r : frame) total += r.length;
    ASSERT_EQ(total, emu::dotsPerFrame);
    ASSERT_EQ(emu::dotsPerFrame, 449u * 800u);

    // Three frames of reads: each read returns the bits of the run it begins,
    // and the clock stands at the start of the next run afterwards.
    for (int f = 0; f < 3; ++f) {
        for (size_t i = 0; i < frame.size(); ++i) {
            const uint64_t before = m.dots;
            const uint8_t bits = inByte(0x3DA);
            ASSERT_EQ((StatusRun{bits, m.dots - before}), frame[i]) << "frame " << f << " run " << i;
        }
        EXPECT_EQ(m.dots, (f + 1) * uint64_t{emu::dotsPerFrame});
        EXPECT_EQ(m.frames, uint64_t(f + 1));
    }
}

TEST_F(ClockTest, RetraceStartsOneFrameApartAndLatchTheStartAddress) {
    biosSetVideoMode(0x13);
    std::vector<uint64_t> retraceStarts;
    std::vector<uint16_t> shown;
    m.onFrame = [&](const emu::Picture& picture) {
        retraceStarts.push_back(m.dots);
        shown.push_back(m.latchedStartAddress);
        EXPECT_EQ(picture.palette[40], (emu::Rgb{255, 0, 0}));
    };
    for (uint16_t frame = 0; frame < 5; ++frame) {
        const uint16_t start = static_cast<uint16_t>(0x1111 * (frame + 1));
        while (inByte(0x3DA) & 0x01) {}        // active display
        setCrtc(0x0D, static_cast<uint8_t>(start));
        setCrtc(0x0C, static_cast<uint8_t>(start >> 8));
        while (!(inByte(0x3DA) & 0x08)) {}     // retrace begins
        // A change during the retrace waits for the next frame.
        setCrtc(0x0C, 0xEE);
        EXPECT_EQ(m.latchedStartAddress, start);
        while (inByte(0x3DA) & 0x08) {}        // retrace ends
    }
    ASSERT_EQ(retraceStarts.size(), 5u);
    EXPECT_EQ(retraceStarts[0], 412u * 800u);
    for (size_t i = 1; i < retraceStarts.size(); ++i)
        EXPECT_EQ(retraceStarts[i] - retraceStarts[i - 1], emu::dotsPerFrame);
    EXPECT_EQ(shown, (std::vector<uint16_t>{0x1111, 0x2222, 0x3333, 0x4444, 0x5555}));
    EXPECT_EQ(m.frames, 5u);
}

// The picture handed to onFrame is the machine's, which stays readable
// after the retrace; a reset clears it.
TEST_F(ClockTest, TheRetracesPictureIsKeptInTheMachine) {
    const emu::Picture* given = nullptr;
    m.onFrame = [&](const emu::Picture& picture) { given = &picture; };
    m.runToNextRetrace();  // the text mode's screen
    EXPECT_EQ(given, &m.retracePicture);
    EXPECT_EQ(m.retracePicture, m.scanOut());
    EXPECT_EQ(m.retracePicture.width, emu::Picture::textWidth);
    biosSetVideoMode(0x13);
    storeByte(7, 40);
    m.runToNextRetrace();
    EXPECT_EQ(m.retracePicture, m.scanOut());
    EXPECT_EQ(m.retracePicture.at(7, 0), 40);
    m.reset();
    EXPECT_EQ(m.retracePicture, emu::Picture{});
}

// A front end may start or stop the log at a retrace, in the middle of the
// read of 3DAh that began it (the window does, when its inside view is
// shown or hidden): the log then holds what came after the change, each
// read with its answer.
TEST_F(ClockTest, TheLogStartedOrStoppedByARetraceHookInTheMiddleOfARead) {
    biosSetVideoMode(0x13);
    for (const bool from : {false, true}) {
        SCOPED_TRACE(from ? "stopped and cleared" : "started");
        m.logging = from;
        m.clearLog();
        m.onFrame = [&](const emu::Picture&) {
            m.logging = !from;
            m.clearLog();
        };
        while (!(inByte(0x3DA) & 0x08)) {}
        m.onFrame = nullptr;
        EXPECT_EQ(m.logging, !from);
        // Started: the reads after the one that began the retrace, up to
        // the one that saw it.
        if (from) {
            EXPECT_TRUE(m.log.empty());
        } else {
            ASSERT_FALSE(m.log.empty());
            EXPECT_EQ(m.log.back(), emu::Event::inByte(0x3DA, 0x09));
        }
    }
}

// One run of a small page-flipping loop with a picture captured at every
// frame: the same from every reset.
struct Trace {
    std::vector<emu::Event> log;
    std::vector<uint8_t> corners;
    uint64_t dots, frames;
};

Trace flipLoop(emu::Machine& m) {
    Trace t{};
    m.onFrame = [&](const emu::Picture& p) { t.corners.push_back(p.at(0, 0)); };
    m.logging = true;
    biosSetVideoMode(0x13);
    for (uint8_t f = 0; f < 20; ++f) {
        storeByte(static_cast<uint16_t>(4 * 80 * (f % 2)), f);
        while (inByte(0x3DA) & 0x01) {}
        outWord(0x3D4, static_cast<uint16_t>(0x0C | ((f % 2) ? 0x0000 : 0x5000)));
        outWord(0x3D4, static_cast<uint16_t>(0x0D | ((f % 2) ? 0x5000 : 0x0000)));
        while (!(inByte(0x3DA) & 0x08)) {}
        while (inByte(0x3DA) & 0x08) {}
    }
    t.log = m.log;
    t.dots = m.dots;
    t.frames = m.frames;
    m.onFrame = nullptr;
    return t;
}

TEST_F(ClockTest, VirtualClockRunsAreDeterministic) {
    const Trace first = flipLoop(m);
    m.reset();
    const Trace second = flipLoop(m);
    EXPECT_EQ(first.frames, 20u);
    EXPECT_EQ(first.corners.size(), 20u);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.corners, second.corners);
    EXPECT_EQ(first.dots, second.dots);
    EXPECT_EQ(first.frames, second.frames);
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST_F(ClockTest, RealTimeNeverRunsAheadOfTheWallClockAndSleepsWhilePolling) {
    m.clockMode = emu::ClockMode::RealTime;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    while (m.frames < 35) inByte(0x3DA);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = processCpuSeconds() - cpuStart;
    // The 35th retrace begins 412 lines plus 34 frames after the clock's start.
    const double emulated = (412.0 * 800.0 + 34.0 * emu::dotsPerFrame) / emu::dotClockHz;
    EXPECT_GE(wall, emulated - 0.002);
    EXPECT_GE(static_cast<double>(m.dots) / emu::dotClockHz, emulated);
    // Polling sleeps instead of spinning: far less processor time than wall time.
    EXPECT_LT(cpu, 0.5 * wall) << "cpu " << cpu << " s, wall " << wall << " s";
}

// Voluntary context switches of this thread so far: each sleep is one.
long voluntarySwitches() {
    std::ifstream in("/proc/thread-self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

TEST_F(ClockTest, RealTimeShowsTheSameEdgesInOrderAndSleepsOncePerFrame) {
    // Two frames of reads on the virtual clock, then the same on the real-time
    // one from a fresh machine: the same bits after the same emulated time.
    std::vector<std::pair<uint8_t, uint64_t>> virtualReads, realReads;
    while (m.frames < 2) virtualReads.emplace_back(inByte(0x3DA), m.dots);
    m.reset();
    m.clockMode = emu::ClockMode::RealTime;
    // At every retrace the wall clock has reached the retrace's time.
    int early = 0;
    m.onFrame = [&](const emu::Picture&) {
        const int64_t due = m.realTimeOriginNs + static_cast<int64_t>(static_cast<long double>(m.dots) * 1e9L /
                                                                      static_cast<long double>(emu::dotClockHz));
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        early += now < due;
    };
    const long switches = voluntarySwitches();
    while (m.frames < 2) realReads.emplace_back(inByte(0x3DA), m.dots);
    EXPECT_EQ(realReads, virtualReads);
    while (m.frames < 30) inByte(0x3DA);
    const long slept = voluntarySwitches() - switches;
    EXPECT_EQ(early, 0) << "retraces shown before their time";
    // About 900 edges a frame, but one sleep: at most a few more for the
    // scheduler's own reasons.
    ASSERT_GE(switches, 0);
    EXPECT_LE(slept, 2 * 30 + 10) << slept << " sleeps in 30 frames";
}

TEST_F(ClockTest, RealTimeCatchesUpAtOnceAfterALag) {
    m.clockMode = emu::ClockMode::RealTime;
    const auto start = std::chrono::steady_clock::now();
    while (m.frames < 2) inByte(0x3DA);
    // The program is held up (as by a slow frame): the clock falls behind
    // the wall clock by about 0.3 s, and must win it back without sleeping.
    const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < held) std::this_thread::sleep_until(held);
    while (m.frames < 30) inByte(0x3DA);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double emulated = static_cast<double>(m.dots) / emu::dotClockHz;  // about 0.42 s
    EXPECT_GE(wall, emulated - 0.002);
    EXPECT_LT(wall, emulated + 0.15) << "the lag was kept instead of caught up";
}

// Slow motion: at 1/8 of real time each retrace comes eight frame times
// after the one before, never sooner; a restart of the wall clock (after a
// pause) makes up nothing of the time it stood.
TEST_F(ClockTest, RealTimeSlowedDownAndRestartedAfterAPause) {
    m.clockMode = emu::ClockMode::RealTime;
    m.slowdown = 8;
    const double frame = emu::dotsPerFrame / emu::dotClockHz;
    m.runToNextRetrace();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) m.runToNextRetrace();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(wall, 3 * 8 * frame - 0.002);

    // A pause of 0.3 s, then real time again: the next retraces come at
    // their pace from the restart, not at once to make up the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m.slowdown = 1;
    m.restartWallClock();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) m.runToNextRetrace();
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(wall, 4 * frame - 0.002);
}

TEST_F(ClockTest, SwitchingToRealTimeStartsTheWallClockFromTheEmulatedTime) {
    // A long virtual run first: real time must not then wait for the wall
    // clock to reach the emulated time (that would take a minute).
    while (m.frames < 4000) inByte(0x3DA);
    m.clockMode = emu::ClockMode::RealTime;
    const auto wallStart = std::chrono::steady_clock::now();
    while (m.frames < 4007) inByte(0x3DA);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GE(wall, 6.0 * emu::dotsPerFrame / emu::dotClockHz);
    EXPECT_LT(wall, 20.0);
    // And back: virtual time jumps at once again.
    m.clockMode = emu::ClockMode::Virtual;
    const auto again = std::chrono::steady_clock::now();
    while (m.frames < 8000) inByte(0x3DA);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 20.0);
}

}  // namespace

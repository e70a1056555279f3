// The display layer on the emulated PC: mode set, page layout, flips,
// palette and clears, checked by the logged port accesses and stores and by
// the adapter state they leave.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "tests/common/fresh_machine.h"
#include "vga/vga.h"

namespace {

using ModeSet = testsupport::ModelledMachineTest;
using PageLayout = testsupport::ModelledMachineTest;
using PageFlip = testsupport::ModelledMachineTest;
using Palette = testsupport::ModelledMachineTest;
using ClearHiddenPage = testsupport::ModelledMachineTest;

using emu::Event;
using emu::Op;

constexpr auto outWordEvent = Event::outWord;
constexpr auto outByteEvent = Event::outByte;
constexpr auto cli = Event::disableInterrupts;
constexpr auto sti = Event::enableInterrupts;

std::string listing(const std::vector<Event>& events) {
    std::string text;
    for (const Event& e : events) text += "  " + emu::describe(e) + "\n";
    return text;
}

void expectEvents(const std::vector<Event>& actual, const std::vector<Event>& expected) {
    EXPECT_EQ(actual, expected) << "actual:\n" << listing(actual) << "expected:\n" << listing(expected);
}

void startLogging() {
    emu::machine().clearLog();
    emu::machine().logging = true;
}

void freshMachine() { testsupport::freshLoggingMachine(); }

struct DisplayState {
    int16_t screenWidth, screenHeight;
    uint16_t bytesPerLine, maxRows;
    int16_t doubleBufferOn;
    uint16_t visiblePageOffset, hiddenPageOffset;
    bool operator==(const DisplayState&) const = default;
};

DisplayState displayState() {
    return {screenWidth, screenHeight, bytesPerLine, maxRows, doubleBufferOn, visiblePageOffset, hiddenPageOffset};
}

std::ostream& operator<<(std::ostream& out, const DisplayState& s) {
    return out << "{width " << s.screenWidth << ", height " << s.screenHeight << ", bytesPerLine "
               << s.bytesPerLine << ", maxRows " << s.maxRows << ", doubleBufferOn " << s.doubleBufferOn
               << ", visible " << s.visiblePageOffset << ", hidden " << s.hiddenPageOffset << "}";
}

// A run of reads of 3DAh that is a wait for bit `bit` to read `value`:
// every read but the last sees the other value, the last sees `value`.
void expectWaitFor(const std::vector<uint8_t>& reads, uint8_t bit, bool value, const char* what) {
    ASSERT_FALSE(reads.empty()) << what;
    for (size_t i = 0; i + 1 < reads.size(); ++i) {
        EXPECT_NE((reads[i] & bit) != 0, value) << what << ": read " << i << " should have kept waiting";
    }
    EXPECT_EQ((reads.back() & bit) != 0, value) << what << ": the wait ended on the wrong value";
}

// Splits a run of 3DAh reads into the wait for the retrace to begin and the
// wait for it to end, and checks both.
void expectRetraceWaits(const std::vector<uint8_t>& reads) {
    size_t begun = 0;
    while (begun < reads.size() && (reads[begun] & 0x08) == 0) ++begun;
    ASSERT_LT(begun, reads.size()) << "no read saw the retrace begin";
    expectWaitFor({reads.begin(), reads.begin() + static_cast<std::ptrdiff_t>(begun) + 1}, 0x08, true,
                  "wait for the retrace to begin");
    expectWaitFor({reads.begin() + static_cast<std::ptrdiff_t>(begun) + 1, reads.end()}, 0x08, false,
                  "wait for the retrace to end");
}

// Takes the reads of port 3DAh from position `at` on.
std::vector<uint8_t> takeStatusReads(const std::vector<Event>& log, size_t& at) {
    std::vector<uint8_t> reads;
    while (at < log.size() && log[at].op == Op::InByte && log[at].address == 0x3DA) {
        reads.push_back(static_cast<uint8_t>(log[at].value));
        ++at;
    }
    return reads;
}

// ---- mode set --------------------------------------------------------------

struct WidthCase {
    int16_t logicalWidth;
    uint8_t offsetRegister;
    uint16_t bytesPerLine;
    uint16_t maxRows;
    int16_t result;
};

class ModeSetWidths : public testsupport::ModelledMachineTest, public testing::WithParamInterface<WidthCase> {};

TEST_P(ModeSetWidths, ProgramTheOffsetAndDescribeTheLayout) {
    const WidthCase c = GetParam();
    freshMachine();
    EXPECT_EQ(setUnchainedMode(0, c.logicalWidth), c.result);
    EXPECT_EQ(displayState(), (DisplayState{320, 200, c.bytesPerLine, c.maxRows, 0, 0, 0}));
    // The Offset register is written last: index 13h, then its value.
    const std::vector<Event>& log = emu::machine().log;
    ASSERT_GE(log.size(), 2u);
    expectEvents({log.end() - 2, log.end()}, {outByteEvent(0x3D4, 0x13), outByteEvent(0x3D5, c.offsetRegister)});
    EXPECT_EQ(emu::machine().crtc[0x13], c.offsetRegister);
}

INSTANTIATE_TEST_SUITE_P(
    ModeZero, ModeSetWidths,
    testing::Values(WidthCase{360, 0x2D, 90, 728, 18000},
                    WidthCase{365, 0x2D, 90, 728, 18000},      // rounded down to 360
                    WidthCase{320, 0x28, 80, 819, 16000},
                    WidthCase{100, 0x28, 80, 819, 16000},      // widened to the picture
                    WidthCase{-1, 0x28, 80, 819, 16000},       // signed comparison
                    WidthCase{-32768, 0x28, 80, 819, 16000},
                    WidthCase{512, 0x40, 128, 511, 25600},     // 65535 / 128, not 65536 / 128
                    // 510 bytes x 200 lines = 102000, kept to 16 bits: 36464
                    WidthCase{2047, 0xFF, 510, 128, static_cast<int16_t>(36464)},
                    // beyond the register's range the line wraps to 0 bytes: no rows, no fault
                    WidthCase{2048, 0x00, 0, 0, 0}));

TEST_F(ModeSet, RejectedModesTouchNothingAndClearTheState) {
    for (const int16_t mode : {int16_t{1}, int16_t{14}, int16_t{-1}, int16_t{-32768}, int16_t{32767}}) {
        SCOPED_TRACE(mode);
        testsupport::freshMachine();
        setUnchainedMode(0, 360);
        setupDoubleBuffer(360);
        flipPage(0, 0);
        ASSERT_EQ(doubleBufferOn, 1);
        const auto crtcBefore = emu::machine().crtc;
        const auto sequencerBefore = emu::machine().sequencer;
        startLogging();
        EXPECT_EQ(setUnchainedMode(mode, 360), -1);
        EXPECT_TRUE(emu::machine().log.empty()) << listing(emu::machine().log);
        EXPECT_EQ(displayState(), (DisplayState{0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(emu::machine().crtc, crtcBefore);
        EXPECT_EQ(emu::machine().sequencer, sequencerBefore);
    }
}

TEST_F(ModeSet, PortSequence) {
    freshMachine();
    setUnchainedMode(0, 360);
    const std::vector<Event>& log = emu::machine().log;

    // The clear of the window waits for a whole retrace first.
    size_t at = 1;
    ASSERT_GT(log.size(), at);
    const std::vector<uint8_t> reads = takeStatusReads(log, at);
    expectRetraceWaits(reads);

    const std::vector<Event> folded = emu::foldPolls(log);
    ASSERT_GT(folded.size(), 8u);
    const Event poll = folded[1];
    EXPECT_EQ(poll.op, Op::InByte);
    EXPECT_EQ(poll.address, 0x3DA);
    // CRTC register 11h as the BIOS left it, protection bit set; it is
    // written back without that bit.
    const auto retraceEnd = static_cast<uint8_t>(folded[8].value);
    EXPECT_NE(retraceEnd & 0x80, 0);
    expectEvents(folded, {
                             outWordEvent(0x3C4, 0x0F02),
                             poll,
                             Event::fillWords(0, 0, 65535),
                             Event::setVideoMode(0x13),
                             outWordEvent(0x3C4, 0x0604),
                             outWordEvent(0x3C4, 0x0100),
                             outWordEvent(0x3C4, 0x0300),
                             outByteEvent(0x3D4, 0x11),
                             Event::inByte(0x3D5, retraceEnd, 1),
                             outByteEvent(0x3D5, retraceEnd & 0x7F),
                             outWordEvent(0x3D4, 0x0014),
                             outWordEvent(0x3D4, 0xE317),
                             outWordEvent(0x3C4, 0x0F02),
                             Event::fillWords(0, 0, 32768),
                             outByteEvent(0x3D4, 0x13),
                             outByteEvent(0x3D5, 0x2D),
                         });

    // The adapter ends unchained, byte-addressed, unprotected, all planes on.
    EXPECT_EQ(m.sequencer[0x04], 0x06);
    EXPECT_EQ(m.sequencer[0x00], 0x03);
    EXPECT_EQ(m.sequencer[0x02], 0x0F);
    EXPECT_EQ(m.crtc[0x14], 0x00);
    EXPECT_EQ(m.crtc[0x17], 0xE3);
    EXPECT_EQ(m.crtc[0x11] & 0x80, 0);
    EXPECT_EQ(m.crtc[0x13], 0x2D);
}

TEST_F(ModeSet, MiscOutputOfZeroIsNotWritten) {
    ModeParameterBlock block{};
    ASSERT_TRUE(findModeBlock(0, block));
    ASSERT_EQ(block.miscOutput, 0);
    freshMachine();
    setUnchainedMode(0, 360);
    for (const Event& e : emu::machine().log) {
        EXPECT_FALSE((e.op == Op::OutByte || e.op == Op::OutWord) && e.address == 0x3C2)
            << emu::describe(e);
    }
    EXPECT_EQ(emu::machine().miscOutput, 0x63);  // as the BIOS set it
}

TEST_F(ModeSet, TheTableHoldsOneBlockForModeZero) {
    const uint8_t expected[] = {0x00, 0x02, 0x14, 0x00, 0x17, 0xE3, 0x40, 0x01, 0xC8, 0x00};
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(modeTable[i], expected[i]) << "byte " << i;
    ModeParameterBlock block{};
    ASSERT_TRUE(findModeBlock(0, block));
    EXPECT_EQ(block.crtcCount, 2);
    EXPECT_EQ(block.crtcSettings, modeTable + 2);
    EXPECT_EQ(block.width, 320);
    EXPECT_EQ(block.height, 200);
    EXPECT_FALSE(findModeBlock(1, block));
    EXPECT_FALSE(findModeBlock(-1, block));
}

TEST_F(ModeSet, ASecondModeSetEndsDoubleBuffering) {
    freshMachine();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    flipPage(0, 0);
    ASSERT_EQ(visiblePageOffset, 32400);
    EXPECT_EQ(setUnchainedMode(0, 360), 18000);
    EXPECT_EQ(displayState(), (DisplayState{320, 200, 90, 728, 0, 0, 0}));
    // And double buffering can be set up again.
    setupDoubleBuffer(360);
    EXPECT_EQ(displayState(), (DisplayState{320, 200, 90, 360, 1, 0, 32400}));
}

TEST_F(ModeSet, ClearsAllOfVideoMemory) {
    freshMachine();
    // What the BIOS mode set would leave alone: hooks see the planes after it.
    emu::machine().onModeSet = [](uint8_t) {
        for (auto& plane : emu::machine().planes) plane.fill(0x5A);
    };
    setUnchainedMode(0, 360);
    emu::machine().onModeSet = nullptr;
    for (int p = 0; p < 4; ++p) {
        for (size_t i = 0; i < 65536; ++i) {
            ASSERT_EQ(emu::machine().planes[p][i], 0) << "plane " << p << " offset " << i;
        }
    }
}

// ---- double buffering --------------------------------------------------------

struct LayoutCase {
    int16_t logicalWidth;
    int16_t requested;
    uint16_t pageHeight;
    uint16_t secondPage;
};

class PageLayouts : public testsupport::ModelledMachineTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(PageLayouts, SplitTheWindowIntoTwoPages) {
    const LayoutCase c = GetParam();
    freshMachine();
    setUnchainedMode(0, c.logicalWidth);
    const DisplayState before = displayState();
    startLogging();
    setupDoubleBuffer(c.requested);
    EXPECT_TRUE(emu::machine().log.empty()) << listing(emu::machine().log);
    EXPECT_EQ(displayState(), (DisplayState{320, 200, before.bytesPerLine, c.pageHeight, 1, 0, c.secondPage}));
    // A second call changes nothing.
    setupDoubleBuffer(1);
    EXPECT_EQ(displayState(), (DisplayState{320, 200, before.bytesPerLine, c.pageHeight, 1, 0, c.secondPage}));
}

INSTANTIATE_TEST_SUITE_P(
    ModeZero, PageLayouts,
    testing::Values(LayoutCase{360, 360, 360, 32400},
                    LayoutCase{360, 400, 364, 32760},   // half of 728
                    LayoutCase{360, 364, 364, 32760},
                    LayoutCase{360, 0, 0, 0},
                    LayoutCase{360, -1, 0, 0},          // a negative request gets no lines
                    LayoutCase{360, -32768, 0, 0},
                    LayoutCase{320, 32767, 409, 32720},  // half of 819, rounded down
                    LayoutCase{2047, 100, 64, 32640}));

TEST_F(PageLayout, BeforeAnyModeBothPagesAreEmpty) {
    freshMachine();
    setUnchainedMode(5, 360);
    setupDoubleBuffer(360);
    EXPECT_EQ(displayState(), (DisplayState{0, 0, 0, 0, 1, 0, 0}));
}

// ---- page flips --------------------------------------------------------------

// Checks one flip's log: wait for the active display, the start address in
// two writes under cli, the retrace, the pel panning under cli.
void expectFlip(uint16_t start, uint8_t pel) {
    const std::vector<Event>& log = emu::machine().log;
    size_t at = 0;
    expectWaitFor(takeStatusReads(log, at), 0x01, false, "wait for the active display");
    ASSERT_LE(at + 4, log.size());
    expectEvents({log.begin() + static_cast<std::ptrdiff_t>(at), log.begin() + static_cast<std::ptrdiff_t>(at) + 4},
                 {cli(), outWordEvent(0x3D4, static_cast<uint16_t>((start & 0xFF) << 8 | 0x0D)),
                  outWordEvent(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C)), sti()});
    at += 4;
    expectRetraceWaits(takeStatusReads(log, at));
    expectEvents({log.begin() + static_cast<std::ptrdiff_t>(at), log.end()},
                 {cli(), outByteEvent(0x3C0, 0x33), outByteEvent(0x3C0, pel), sti()});
    // The adapter took both: the start address at the retrace, the pan after it.
    const emu::Machine& m = emu::machine();
    EXPECT_EQ(m.latchedStartAddress, start);
    EXPECT_EQ(m.attribute[0x13], pel);
    EXPECT_EQ(m.attributeIndex & 0x20, 0x20) << "display left off";
}

struct FlipCase {
    uint16_t panX, panY;
    uint16_t start;
    uint8_t pel;
    uint16_t visible, hidden;
};

TEST_F(PageFlip, DoubleBufferedFlipsAlternateThePages) {
    freshMachine();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    const FlipCase flips[] = {
        {0, 0, 32400, 0, 32400, 0},  // 7E90h: index 0Dh <- 90h, 0Ch <- 7Eh
        {0, 0, 0, 0, 0, 32400},
        {5, 2, 32581, 2, 32400, 0},  // 32400 + 2 x 90 + 1 = 7F45h
        {3, 0, 0, 6, 0, 32400},
        {4, 1, 32491, 0, 32400, 0},
        // 65535 x 90 + 0 + 65535 / 4 wraps to 16293
        {65535, 65535, 16293, 6, 0, 32400},
    };
    for (const FlipCase& f : flips) {
        SCOPED_TRACE(testing::Message() << "flipPage(" << f.panX << ", " << f.panY << ")");
        startLogging();
        flipPage(f.panX, f.panY);
        expectFlip(f.start, f.pel);
        EXPECT_EQ(visiblePageOffset, f.visible);
        EXPECT_EQ(hiddenPageOffset, f.hidden);
        EXPECT_EQ(doubleBufferOn, 1);
    }
}

TEST_F(PageFlip, WithOnePageOnlyPans) {
    freshMachine();
    setUnchainedMode(0, 360);
    const FlipCase flips[] = {
        {0, 0, 0, 0, 0, 0},
        {5, 2, 181, 2, 0, 0},
        {359, 727, 65519, 6, 0, 0},  // 727 x 90 + 89
    };
    for (const FlipCase& f : flips) {
        SCOPED_TRACE(testing::Message() << "flipPage(" << f.panX << ", " << f.panY << ")");
        startLogging();
        flipPage(f.panX, f.panY);
        expectFlip(f.start, f.pel);
        EXPECT_EQ(visiblePageOffset, 0);
        EXPECT_EQ(hiddenPageOffset, 0);
    }
}

TEST_F(PageFlip, ThePageJustDrawnIsWhatTheScreenShows) {
    freshMachine();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    // A mark at pixel (1, 0) of the hidden page, colour 9, plane 1.
    m.planes[1][hiddenPageOffset] = 9;
    flipPage(0, 0);
    emu::Picture picture = m.scanOut();
    EXPECT_EQ(picture.at(1, 0), 9);
    EXPECT_EQ(picture.at(0, 0), 0);
    // Panned by one pixel the mark moves to the left edge.
    flipPage(0, 0);
    flipPage(1, 0);
    picture = m.scanOut();
    EXPECT_EQ(picture.at(0, 0), 9);
}

// ---- palette -------------------------------------------------------------------

TEST_F(Palette, PortWritesCountDownUnderOneCli) {
    freshMachine();
    setUnchainedMode(0, 360);
    startLogging();
    setGreyPalette();
    std::vector<Event> expected{cli()};
    for (int n = 66; n >= 1; --n) {
        const auto v = static_cast<uint8_t>(n);
        expected.push_back(outByteEvent(0x3C8, v));
        for (int k = 0; k < 3; ++k) expected.push_back(outByteEvent(0x3C9, v));
    }
    expected.push_back(sti());
    ASSERT_EQ(expected.size(), 266u);
    expectEvents(emu::machine().log, expected);
}

TEST_F(Palette, LoadsTheGreyRamp) {
    freshMachine();
    setUnchainedMode(0, 360);
    setGreyPalette();
    const auto& dac = emu::machine().dac;
    using Entry = std::array<uint8_t, 3>;
    const struct {
        int index;
        Entry colour;
    } cases[] = {
        {1, {1, 1, 1}}, {2, {2, 2, 2}}, {33, {33, 33, 33}}, {47, {47, 47, 47}}, {63, {63, 63, 63}},
        {64, {0, 0, 0}},  // 64 in six bits shows black
        {65, {1, 1, 1}}, {66, {2, 2, 2}},
        {0, emu::defaultPalette()[0]},    // as the BIOS left them
        {67, emu::defaultPalette()[67]},
        {255, emu::defaultPalette()[255]},
    };
    for (const auto& c : cases) EXPECT_EQ(dac[c.index], c.colour) << "entry " << c.index;
    for (int n = 1; n <= 66; ++n) {
        const auto level = static_cast<uint8_t>(n & 63);
        EXPECT_EQ(dac[n], (Entry{level, level, level})) << "entry " << n;
    }
    EXPECT_NE(emu::defaultPalette()[1], (Entry{1, 1, 1})) << "the BIOS's entry 1 would hide a missing write";
    // What the screen shows of entry 63: white.
    EXPECT_EQ(emu::machine().scanOut().palette[63], (emu::Rgb{255, 255, 255}));
}

// ---- clearing the hidden page ------------------------------------------------

void fillPlanes(uint8_t value) {
    for (auto& plane : emu::machine().planes) plane.fill(value);
}

// Every plane zero in [first, first + 32000) and untouched elsewhere.
void expectCleared(uint16_t first) {
    for (int p = 0; p < 4; ++p) {
        for (uint32_t i = 0; i < 65536; ++i) {
            const bool inside = i >= first && i < uint32_t{first} + 32000;
            ASSERT_EQ(emu::machine().planes[p][i], inside ? 0 : 0xA7) << "plane " << p << " offset " << i;
        }
    }
}

TEST_F(ClearHiddenPage, ClearsThePageOnDisplayBeforeDoubleBuffering) {
    freshMachine();
    setUnchainedMode(0, 360);
    fillPlanes(0xA7);
    startLogging();
    clearHiddenPage();
    expectEvents(emu::machine().log, {outWordEvent(0x3C4, 0x0F02), Event::fillDwords(0, 0, 8000)});
    expectCleared(0);
}

TEST_F(ClearHiddenPage, ClearsThirtyTwoThousandBytesOfTheSecondPage) {
    freshMachine();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    fillPlanes(0xA7);
    startLogging();
    clearHiddenPage();
    expectEvents(emu::machine().log, {outWordEvent(0x3C4, 0x0F02), Event::fillDwords(32400, 0, 8000)});
    expectCleared(32400);  // 64400 to 64799 and the first page keep their bytes
}

TEST_F(ClearHiddenPage, ReachesAllPlanesWhateverTheMapMaskWas) {
    freshMachine();
    setUnchainedMode(0, 360);
    setupDoubleBuffer(360);
    flipPage(0, 0);  // the hidden page is now the one at 0
    fillPlanes(0xA7);
    // What a line leaves behind: the Sequencer at the Map Mask, one plane.
    outWord(0x3C4, 0x0802);
    outByte(0x3C4, 0x04);  // and another index selected
    clearHiddenPage();
    expectCleared(0);
}

}  // namespace

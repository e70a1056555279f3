// renderFrame's calls into the display layer, recorded by the fakes: their
// order, their arguments and the colour that follows the zoom.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "render/render.h"
#include "tests/render/display_fakes.h"
#include "tests/render/reference.h"
#include "tests/render/support.h"
#include "vga/vga.h"

namespace {

class RenderFrame : public ::testing::Test {
protected:
    void SetUp() override { fakes::reset(); }
    void TearDown() override { fakes::reset(); }

    // Checks one recorded frame: one clear, one line per entry in table
    // order from the entry's first end to its second, one flip at (0, 0).
    // The ends are where the independent derivation (reference::composed)
    // puts them.
    void expectFrame(const reference::View& view, uint16_t colour, const std::string& what) {
        ASSERT_EQ(fakes::calls.size(), static_cast<size_t>(logoSegmentCount) + 2) << what;
        EXPECT_EQ(fakes::calls.front().call, fakes::Call::Clear) << what;
        const fakes::Record& flip = fakes::calls.back();
        EXPECT_EQ(flip.call, fakes::Call::Flip) << what;
        EXPECT_EQ(flip.panX, 0) << what;
        EXPECT_EQ(flip.panY, 0) << what;
        for (int k = 0; k < logoSegmentCount; ++k) {
            const fakes::Record& line = fakes::calls[k + 1];
            const LogoSegment& s = logoSegments[k];
            const std::string where = what + ", entry " + std::to_string(k);
            ASSERT_EQ(line.call, fakes::Call::Line) << where;
            EXPECT_EQ(line.segmentIndex, k) << where;
            EXPECT_TRUE(reference::composed(view, s.x1, s.y1, s.z1).holds(line.x1, line.y1)) << where;
            EXPECT_TRUE(reference::composed(view, s.x2, s.y2, s.z2).holds(line.x2, line.y2)) << where;
            EXPECT_EQ(line.colour, colour) << where;
        }
    }
};

TEST_F(RenderFrame, CallsAndColourFollowTheZoom) {
    struct Case {
        int16_t distance;
        uint16_t colour;
    };
    const Case cases[] = {{500, 33}, {707, 47}, {23, 1}, {14, 0}, {5, 0}, {-4, 0}, {599, 39}};
    for (const Case& c : cases) {
        const reference::View& loaded = reference::loadedView;
        const reference::View view = reference::drawingView(loaded.angles[0], loaded.angles[1], loaded.angles[2],
                                                            c.distance);
        support::applyView(view);
        fakes::reset();
        renderFrame();
        expectFrame(view, c.colour, "distance " + std::to_string(c.distance));
    }
}

TEST_F(RenderFrame, ProjectsWithTheCurrentAnglesEveryFrame) {
    const double turns[][3] = {{0, 0, 0}, {1.0, 6.28319, -2.0}, {-123.4, 6.28319, 98.7}};
    for (const auto& a : turns) {
        const reference::View view = reference::drawingView(a[0], a[1], a[2], 500);
        support::applyView(view);
        sines[0] = sines[1] = sines[2] = 7.0;  // stale values that must not survive
        fakes::reset();
        renderFrame();
        expectFrame(view, 33, "angles " + std::to_string(a[0]));
        // updateTrig ran before the page was cleared, and nothing else
        // asked for a sine or a cosine in the frame.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fakes::calls.front().sines[i], std::sin(a[i]));
        }
        EXPECT_EQ(fakes::calls.front().trigCallsBefore, 6u);
        EXPECT_EQ(fakes::trigCalls.size(), 6u);
    }
}

TEST_F(RenderFrame, ColourIsTakenBeforeTheClearAndKeptForTheFrame) {
    support::applyView(reference::drawingView(0.3, 6.28319, -0.2, 500));
    fakes::onClear = [] { viewDistance = 707; };
    renderFrame();
    ASSERT_EQ(fakes::calls.size(), static_cast<size_t>(logoSegmentCount) + 2);
    for (size_t k = 1; k + 1 < fakes::calls.size(); ++k) {
        EXPECT_EQ(fakes::calls[k].colour, 33) << k;
    }
}

TEST_F(RenderFrame, PageOffsetIsReadAfreshForEveryLine) {
    support::applyView(reference::drawingView(0.3, 6.28319, -0.2, 500));
    hiddenPageOffset = 32400;
    fakes::afterLine = [] { hiddenPageOffset = static_cast<uint16_t>(hiddenPageOffset + 3); };
    renderFrame();
    ASSERT_EQ(fakes::calls.size(), static_cast<size_t>(logoSegmentCount) + 2);
    for (int k = 0; k < logoSegmentCount; ++k) {
        EXPECT_EQ(fakes::calls[k + 1].pageOffset, static_cast<uint16_t>(32400 + 3 * k)) << k;
    }
    EXPECT_EQ(segmentIndex, logoSegmentCount);
    hiddenPageOffset = 0;
}

// ---- the frame's own rounding -------------------------------------------------

[[maybe_unused]] constexpr uint16_t roundingField = 0x0C00;   // bits 10 and 11: 00b to nearest
[[maybe_unused]] constexpr uint16_t precisionField = 0x0300;  // bits 8 and 9: 11b 64 bits, 10b 53, 00b 24

#if defined(__i386__) || defined(__x86_64__)
// The caller's rounding beside fesetround's: the x87 control word, with its
// precision.
using ControlWord = uint16_t;

ControlWord controlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setControlWord(ControlWord word) {
    asm volatile("fldcw %0" : : "m"(word));
}

ControlWord withPrecision(ControlWord word, uint16_t precision) {
    return static_cast<uint16_t>((word & ~precisionField) | precision);
}

// The tests' own: to nearest, 64 bits.
bool isTestsRounding(ControlWord word) { return (word & (roundingField | precisionField)) == precisionField; }
#elif defined(__aarch64__)
// Without an x87, the FPCR: fesetround sets its rounding mode; it has no
// precision to shorten.
using ControlWord = uint64_t;

ControlWord controlWord() {
    uint64_t word;
    asm volatile("mrs %0, fpcr" : "=r"(word));
    return word;
}

void setControlWord(ControlWord word) {
    asm volatile("msr fpcr, %0" : : "r"(word) : "memory");
}

ControlWord withPrecision(ControlWord word, uint16_t) { return word; }

// The tests' own: to nearest (bits 22 and 23), no flushing (bit 24), NaNs
// passed on (bit 25).
bool isTestsRounding(ControlWord word) { return (word & 0x03C00000) == 0; }
#endif

// Whatever rounding the caller left (any of the four rounding modes, or a
// shorter precision for the x87's results where there is one), every store of the frame
// rounds to nearest, ties to even, from 64-bit results: each segment's
// second end point leaves the very bits in every variable of the projection
// that the same frame leaves under the tests' own rounding (to nearest, 64
// bits), and the lines end where they do. The caller's control word (on ARM64
// the FPCR) is back when renderFrame returns. (The software extended type, render/extended.h,
// takes no rounding from the hardware at all: there the frame has no
// control word of its own, and the same steps outside it round alike.)
TEST_F(RenderFrame, RoundsToNearestWhateverRoundingTheCallerLeft) {
    struct Caller {
        const char* what;
        int mode;
        uint16_t precision;
    };
    const Caller callers[] = {
        {"upward", FE_UPWARD, 0x0300},         {"downward", FE_DOWNWARD, 0x0300},
        {"toward zero", FE_TOWARDZERO, 0x0300}, {"53-bit precision", FE_TONEAREST, 0x0200},
        {"24-bit precision, upward", FE_UPWARD, 0x0000},
    };
    const ControlWord tests = controlWord();
    ASSERT_TRUE(isTestsRounding(tests));
    std::mt19937 random(1122);
    std::uniform_real_distribution<double> angle(-30.0, 30.0);
    [[maybe_unused]] int differing = 0;  // stores that a directed rounding would have changed
    for (int trial = 0; trial < 12; ++trial) {
        const int16_t distance = trial % 3 == 0 ? 707 : 500;
        const reference::View view = reference::drawingView(angle(random), angle(random), angle(random), distance);
        support::applyView(view);
        fakes::reset();
        renderFrame();
        const std::vector<fakes::Record> want = fakes::calls;
        ASSERT_EQ(want.size(), static_cast<size_t>(logoSegmentCount) + 2);
        for (const Caller& c : callers) {
            support::applyView(view);
            fakes::reset();
            std::fesetround(c.mode);
            setControlWord(withPrecision(controlWord(), c.precision));
            const ControlWord before = controlWord();
            renderFrame();
            const ControlWord after = controlWord();
            setControlWord(tests);
            std::fesetround(FE_TONEAREST);

            const std::string what = std::string(c.what) + ", trial " + std::to_string(trial);
            EXPECT_EQ(after, before) << what;
            ASSERT_EQ(fakes::calls.size(), want.size()) << what;
            for (int k = 0; k < logoSegmentCount; ++k) {
                const fakes::Record& r = fakes::calls[k + 1];
                const fakes::Record& w = want[static_cast<size_t>(k) + 1];
                const std::string where = what + ", entry " + std::to_string(k);
#if ZOL_X87_EXTENDED
                ASSERT_EQ(r.controlWord & (roundingField | precisionField), precisionField) << where;
#endif
                ASSERT_EQ(r.tempP, w.tempP) << where;
                ASSERT_EQ(r.tempQ, w.tempQ) << where;
                ASSERT_EQ(r.tempR, w.tempR) << where;
                ASSERT_EQ(r.workPoint.x, w.workPoint.x) << where;
                ASSERT_EQ(r.workPoint.y, w.workPoint.y) << where;
                ASSERT_EQ(r.workPoint.z, w.workPoint.z) << where;
                ASSERT_EQ(r.scaleX, w.scaleX) << where;
                ASSERT_EQ(r.scaleY, w.scaleY) << where;
                ASSERT_EQ(r.x1, w.x1) << where;
                ASSERT_EQ(r.y1, w.y1) << where;
                ASSERT_EQ(r.x2, w.x2) << where;
                ASSERT_EQ(r.y2, w.y2) << where;
            }
        }
#if ZOL_X87_EXTENDED
        // The same steps without the frame's rounding, rounded upward: the
        // cases do tell the modes apart.
        updateTrig();
        std::fesetround(FE_UPWARD);
        for (int k = 0; k < logoSegmentCount; ++k) {
            const LogoSegment& s = logoSegments[k];
            support::projectAndMap(s.x2, s.y2, s.z2);
            differing += tempP != want[static_cast<size_t>(k) + 1].tempP;
        }
        std::fesetround(FE_TONEAREST);
#endif
    }
#if ZOL_X87_EXTENDED
    EXPECT_GT(differing, 100);
#endif
}

// An edge seen end on projects both ends to one pixel, and is still drawn.
TEST_F(RenderFrame, EndOnDepthEdgesAreStillHandedToDrawLine) {
    const reference::View view = reference::drawingView(0, 0, 0, 14);
    support::applyView(view);
    renderFrame();
    expectFrame(view, 0, "distance 14, angles 0");
    int singlePixel = 0;
    for (const fakes::Record& r : fakes::calls) {
        if (r.call == fakes::Call::Line && r.x1 == r.x2 && r.y1 == r.y2) {
            ++singlePixel;
        }
    }
    EXPECT_GT(singlePixel, 0);
}

}  // namespace

namespace {

// Whatever the orientation, the ends handed to drawLine stay within the
// columns and rows that the model's bounds allow: inside the page's rows
// up to distance 590, at most 19 rows above it at 707.
TEST_F(RenderFrame, LineEndsStayWithinTheRangeOfTheirDistance) {
    struct Case {
        int16_t distance;
        int minColumn, maxColumn, minRow, maxRow;
    };
    const Case cases[] = {{590, 0, 320, 0, 218}, {707, 0, 320, -19, 218}, {-4, 177, 181, 97, 101}};
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> angle(-40.0, 40.0);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 300; ++trial) {
            support::applyView(reference::drawingView(angle(random), reference::loadedView.angles[1], angle(random),
                                                      c.distance));
            fakes::reset();
            renderFrame();
            for (const fakes::Record& r : fakes::calls) {
                if (r.call != fakes::Call::Line) {
                    continue;
                }
                for (const auto& [x, y] : {std::pair{r.x1, r.y1}, std::pair{r.x2, r.y2}}) {
                    ASSERT_GE(x, c.minColumn) << "distance " << c.distance;
                    ASSERT_LE(x, c.maxColumn) << "distance " << c.distance;
                    ASSERT_GE(y, c.minRow) << "distance " << c.distance;
                    ASSERT_LE(y, c.maxRow) << "distance " << c.distance;
                }
            }
        }
    }
}

}  // namespace

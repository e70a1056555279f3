// renderFrame with the real display layer on the emulated PC: which page each
// frame draws into, and what the screen shows after the first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "render/render.h"
#include "tests/common/fresh_machine.h"
#include "tests/render/display_setup.h"
#include "tests/render/reference.h"
#include "tests/render/support.h"
#include "vga/vga.h"

namespace {

class RenderOnThePc : public ::testing::Test {
protected:
    void SetUp() override {
        support::startDisplay();
        support::applyView(reference::firstFrameView());
    }
    void TearDown() override {
        testsupport::expectAllModelled(emu::machine());
        testsupport::freshMachine();
    }
};

// First and last window offset that one logged store or fill reached.
bool storeRange(const emu::Event& e, uint32_t& first, uint32_t& last) {
    switch (e.op) {
    case emu::Op::StoreByte: first = last = e.address; return true;
    case emu::Op::StoreWord: first = e.address; last = first + 1; return true;
    case emu::Op::StoreDword: first = e.address; last = first + 3; return true;
    case emu::Op::FillWords: first = e.address; last = first + 2 * e.count - 1; return true;
    case emu::Op::FillDwords: first = e.address; last = first + 4 * e.count - 1; return true;
    default: return false;
    }
}

TEST_F(RenderOnThePc, FramesDrawIntoThePagesInTurn) {
    const uint32_t pageSize = 360 * 90;
    const uint32_t expectedPage[] = {pageSize, 0, pageSize, 0};
    emu::machine().logging = true;
    for (int frame = 0; frame < 4; ++frame) {
        emu::machine().clearLog();
        renderFrame();
        int stores = 0;
        for (const emu::Event& e : emu::machine().log) {
            uint32_t first = 0, last = 0;
            if (storeRange(e, first, last)) {
                ++stores;
                ASSERT_GE(first, expectedPage[frame]) << "frame " << frame << ": " << emu::describe(e);
                ASSERT_LT(last, expectedPage[frame] + pageSize) << "frame " << frame << ": " << emu::describe(e);
            }
        }
        EXPECT_GT(stores, logoSegmentCount) << "frame " << frame;
        // The page just drawn is the one on display.
        EXPECT_EQ(visiblePageOffset, expectedPage[frame]) << "frame " << frame;
        EXPECT_EQ(emu::machine().latchedStartAddress, expectedPage[frame]) << "frame " << frame;
    }
}

struct PixelSegment {
    int x1, y1, x2, y2;
};

// The pixels of the ideal line within half a pixel across its major axis:
// the only pixels a line from end to end may light.
bool onSegment(const PixelSegment& s, int x, int y) {
    const int dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    if (dx == 0 && dy == 0) {
        return x == s.x1 && y == s.y1;
    }
    if (std::abs(dx) >= std::abs(dy)) {
        if (x < std::min(s.x1, s.x2) || x > std::max(s.x1, s.x2)) {
            return false;
        }
        // |y - (y1 + (x - x1) dy / dx)| <= 1/2, in integers.
        return std::abs(2 * ((y - s.y1) * dx - (x - s.x1) * dy)) <= std::abs(dx);
    }
    if (y < std::min(s.y1, s.y2) || y > std::max(s.y1, s.y2)) {
        return false;
    }
    return std::abs(2 * ((x - s.x1) * dy - (y - s.y1) * dx)) <= std::abs(dy);
}

bool visible(int x, int y) { return x >= 0 && y >= 0 && x < emu::Picture::graphicsWidth && y < emu::Picture::graphicsHeight; }

TEST_F(RenderOnThePc, FirstFrameShowsTheLogoInGrey33AndNothingElse) {
    renderFrame();
    const emu::Picture picture = emu::machine().scanOut();

    // The ends as the renderer projects them, each where the independent
    // derivation puts it.
    std::vector<PixelSegment> segments;
    for (int k = 0; k < logoSegmentCount; ++k) {
        const LogoSegment& s = logoSegments[k];
        const ScreenPoint a = support::projectAndMap(s.x1, s.y1, s.z1);
        const ScreenPoint b = support::projectAndMap(s.x2, s.y2, s.z2);
        ASSERT_TRUE(reference::composed(reference::firstFrameView(), s.x1, s.y1, s.z1).holds(a.x, a.y)) << k;
        ASSERT_TRUE(reference::composed(reference::firstFrameView(), s.x2, s.y2, s.z2).holds(b.x, b.y)) << k;
        segments.push_back({a.x, a.y, b.x, b.y});
    }

    // Colour 33 shows grey level 33 of 63, widened to 8 bits.
    const uint8_t grey = static_cast<uint8_t>(33 << 2 | 33 >> 4);
    EXPECT_EQ(picture.palette[33], (emu::Rgb{grey, grey, grey}));

    int sumX = 0, sumY = 0, lit = 0;
    for (int y = 0; y < emu::Picture::graphicsHeight; ++y) {
        for (int x = 0; x < emu::Picture::graphicsWidth; ++x) {
            const uint8_t index = picture.at(x, y);
            if (index == 0) {
                continue;
            }
            ASSERT_EQ(index, 33) << "pixel " << x << "," << y;
            const bool onAny = std::any_of(segments.begin(), segments.end(),
                                           [&](const PixelSegment& s) { return onSegment(s, x, y); });
            ASSERT_TRUE(onAny) << "lit pixel " << x << "," << y << " lies on no segment of the logo";
            sumX += x;
            sumY += y;
            ++lit;
        }
    }

    // Every segment is there: at every step along its major axis, ends
    // included, one of the two pixels nearest to the ideal line is lit.
    for (size_t k = 0; k < segments.size(); ++k) {
        const PixelSegment& s = segments[k];
        const bool shallow = std::abs(s.x2 - s.x1) >= std::abs(s.y2 - s.y1);
        const int majorStart = shallow ? s.x1 : s.y1, majorDelta = shallow ? s.x2 - s.x1 : s.y2 - s.y1;
        const int minorStart = shallow ? s.y1 : s.x1, minorDelta = shallow ? s.y2 - s.y1 : s.x2 - s.x1;
        const int steps = std::abs(majorDelta);
        for (int t = 0; t <= steps; ++t) {
            const int major = majorStart + (majorDelta < 0 ? -t : t);
            // minor = minorStart + t * minorDelta / steps, between lo and hi.
            const int num = t * minorDelta;
            int lo = minorStart, hi = minorStart;
            if (steps > 0) {
                const int floorQuotient = num >= 0 ? num / steps : -((-num + steps - 1) / steps);
                lo = minorStart + floorQuotient;
                hi = lo + (num % steps != 0 ? 1 : 0);
            }
            const int loX = shallow ? major : lo, loY = shallow ? lo : major;
            const int hiX = shallow ? major : hi, hiY = shallow ? hi : major;
            if (!visible(loX, loY) || !visible(hiX, hiY)) {
                continue;
            }
            EXPECT_TRUE(picture.at(loX, loY) == 33 || picture.at(hiX, hiY) == 33)
                << "entry " << k << " has a gap at " << loX << "," << loY;
        }
    }

    ASSERT_GT(lit, 0);
    // The logo stands around the model origin's pixel, column 168, row 99.
    EXPECT_NEAR(static_cast<double>(sumX) / static_cast<double>(lit), 168.0, 12.0);
    EXPECT_NEAR(static_cast<double>(sumY) / static_cast<double>(lit), 99.0, 12.0);
}

}  // namespace

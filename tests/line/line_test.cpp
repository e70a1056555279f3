// drawLine on the emulated PC: the Map Mask writes and stores of each kind of
// line, read from the access log, and the pixels they put into the planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "line/line.h"
#include "platform/emu/emu.h"
#include "tests/common/fresh_machine.h"
#include "vga/vga.h"

namespace {

using Line = testsupport::ModelledMachineTest;
using LineClipping = testsupport::ModelledMachineTest;

using emu::Event;
using emu::Op;

struct Pixel {
    int64_t x, y;
    auto operator<=>(const Pixel&) const = default;
};

// The unchained mode with a page layout of our choosing, video memory zero,
// the log empty and on.
void preparePage(uint16_t lineBytes, uint16_t rows) {
    emu::Machine& m = testsupport::freshMachine();
    setUnchainedMode(0, 360);
    bytesPerLine = lineBytes;
    maxRows = rows;
    for (auto& plane : m.planes) plane.fill(0);
    m.logging = true;
}

// The log as text: "Mxx" for a Map Mask write, "Sn" for a store at offset n.
// Anything else shows up in full, so that it fails the comparison.
std::string writes(const std::vector<Event>& log) {
    std::string text;
    for (const Event& e : log) {
        char item[64];
        if (e.op == Op::OutWord && e.address == 0x3C4 && (e.value & 0xFF) == 0x02) {
            std::snprintf(item, sizeof item, "M%02X", static_cast<unsigned>(e.value >> 8));
        } else if (e.op == Op::StoreByte) {
            std::snprintf(item, sizeof item, "S%u", static_cast<unsigned>(e.address));
        } else {
            std::snprintf(item, sizeof item, "[%s]", emu::describe(e).c_str());
        }
        if (!text.empty()) text += ' ';
        text += item;
    }
    return text;
}

// The pixels of the page that the logged stores wrote, in store order;
// plane order within a store. Stores outside the page are collected apart.
struct Decoded {
    std::vector<Pixel> pixels;
    std::vector<uint16_t> outside;
    std::vector<std::string> other;
    size_t stores = 0;
    size_t maskWrites = 0;
};

Decoded decode(const std::vector<Event>& log, uint16_t pageOffset) {
    Decoded d;
    uint8_t mask = 0;
    bool maskSet = false;
    const uint32_t pageBytes = uint32_t{bytesPerLine} * maxRows;
    for (const Event& e : log) {
        if (e.op == Op::OutWord && e.address == 0x3C4 && (e.value & 0xFF) == 0x02) {
            mask = static_cast<uint8_t>(e.value >> 8);
            maskSet = true;
            ++d.maskWrites;
            continue;
        }
        if (e.op != Op::StoreByte || !maskSet) {
            d.other.push_back(emu::describe(e));
            continue;
        }
        ++d.stores;
        const uint32_t relative = static_cast<uint16_t>(e.address - pageOffset);
        if (relative >= pageBytes) {
            d.outside.push_back(e.address);
            continue;
        }
        for (int plane = 0; plane < 4; ++plane) {
            if (mask & (1 << plane)) {
                d.pixels.push_back({(relative % bytesPerLine) * 4 + plane, relative / bytesPerLine});
            }
        }
    }
    return d;
}

// The pixels of the line as the rounding rule puts them, in drawing order,
// limited to the columns (shallow) or rows (steep) of the page; the other
// coordinate is not limited. Worked out in 64 bits, without any clipping
// arithmetic.
std::vector<Pixel> referenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t width,
                                 int64_t height) {
    std::vector<Pixel> out;
    if (x1 == x2) {
        for (int64_t y = std::max<int64_t>(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), height - 1);
             ++y) {
            out.push_back({x1, y});
        }
        return out;
    }
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const int64_t sign = y2 > y1 ? 1 : -1;
    if (dy == 0) {
        for (int64_t x = std::max<int64_t>(x1, 0); x <= std::min(x2, width - 1); ++x) out.push_back({x, y1});
        return out;
    }
    const bool shallow = dy <= dx;
    const int64_t major = shallow ? dx : dy;
    const int64_t minor = shallow ? dy : dx;
    // Only the steps whose major coordinate lies in the page; the minor
    // coordinate is filtered by the caller, pixel by pixel.
    int64_t first = 0, last = major;
    if (shallow) {
        first = std::max(first, -x1);
        last = std::min(last, width - 1 - x1);
    } else if (sign > 0) {
        first = std::max(first, -y1);
        last = std::min(last, height - 1 - y1);
    } else {
        first = std::max(first, y1 - (height - 1));
        last = std::min(last, y1);
    }
    for (int64_t i = first; i <= last; ++i) {
        const int64_t m = (2 * minor * i + major) / (2 * major);
        out.push_back(shallow ? Pixel{x1 + i, y1 + sign * m} : Pixel{x1 + m, y1 + sign * i});
    }
    return out;
}

std::vector<Pixel> insidePage(const std::vector<Pixel>& pixels, int64_t width, int64_t height) {
    std::vector<Pixel> in;
    for (const Pixel& p : pixels) {
        if (p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) in.push_back(p);
    }
    return in;
}

std::vector<Event> draw(int x1, int y1, int x2, int y2, uint16_t colour, uint16_t pageOffset) {
    emu::Machine& m = emu::machine();
    m.clearLog();
    drawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
             static_cast<int16_t>(y2), colour, pageOffset);
    return m.log;
}

// ---- the cases of each kind of line -------------------------------------

struct Case {
    int x1, y1, x2, y2;
    const char* expected;
};

class LineCases : public testsupport::ModelledMachineTest, public testing::WithParamInterface<Case> {};

TEST_P(LineCases, GivesExactlyTheseMapMaskWritesAndStores) {
    const Case& c = GetParam();
    preparePage(90, 360);
    EXPECT_EQ(writes(draw(c.x1, c.y1, c.x2, c.y2, 15, 0)), c.expected)
        << "(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
}

INSTANTIATE_TEST_SUITE_P(
    WithNinetyBytesPerLine, LineCases,
    testing::Values(
        // vertical, a single point included
        Case{7, 7, 7, 7, "M08 S631"},
        Case{7, 9, 7, 5, "M08 S451 S541 S631 S721 S811"},
        Case{7, 5, 7, 9, "M08 S451 S541 S631 S721 S811"},
        Case{8, 0, 8, 2, "M01 S2 S92 S182"},
        // horizontal
        Case{5, 0, 14, 0, "M1E S1 M0F S2 MC7 S3"},
        Case{14, 0, 5, 0, "M1E S1 M0F S2 MC7 S3"},
        Case{5, 0, 6, 0, "M06 S1"},
        Case{4, 0, 7, 0, "M0F S1"},
        Case{3, 0, 4, 0, "M78 S0 MF1 S1"},
        Case{0, 1, 15, 1, "M0F S90 M0F S91 S92 M8F S93"},
        Case{2, 0, 7, 0, "M3C S0 M8F S1"},
        // shallow
        Case{0, 0, 9, 2, "M77 S0 M88 S90 M77 S91 M88 S181 M33 S182"},
        Case{9, 2, 0, 0, "M77 S0 M88 S90 M77 S91 M88 S181 M33 S182"},
        Case{0, 0, 2, 1, "M11 S0 M66 S90"},
        Case{0, 0, 4, 2, "M11 S0 M66 S90 M88 S180 M11 S181"},
        Case{0, 0, 5, 5, "M11 S0 M22 S90 M44 S180 M88 S270 M11 S361 M22 S451"},
        Case{0, 2, 9, 0, "M77 S180 M88 S90 M77 S91 M88 S1 M33 S2"},
        // steep
        Case{0, 0, 1, 2, "M11 S0 M22 S90 M22 S180"},
        Case{1, 10, 3, 0,
             "M22 S900 M22 S810 M22 S720 M44 S630 M44 S540 M44 S450 M44 S360 M44 S270 "
             "M88 S180 M88 S90 M88 S0"},
        Case{3, 0, 1, 10,
             "M22 S900 M22 S810 M22 S720 M44 S630 M44 S540 M44 S450 M44 S360 M44 S270 "
             "M88 S180 M88 S90 M88 S0"},
        Case{3, 0, 4, 2, "M88 S0 M11 S91 M11 S181"}));

TEST_F(Line, StoresTheLowByteOfTheColour) {
    preparePage(90, 360);
    const std::vector<Event> log = draw(0, 0, 9, 2, 0x1234, 0);
    size_t stores = 0;
    for (const Event& e : log) {
        if (e.op == Op::StoreByte) {
            EXPECT_EQ(e.value, 0x34u);
            ++stores;
        }
    }
    EXPECT_EQ(stores, 5u);
    // The planes hold the colour at the pixels and nowhere else.
    EXPECT_EQ(m.planes[0][0], 0x34);
    EXPECT_EQ(m.planes[3][0], 0);
    EXPECT_EQ(m.planes[3][90], 0x34);
    EXPECT_EQ(m.planes[1][182], 0x34);
    EXPECT_EQ(m.planes[2][182], 0);
}

TEST_F(Line, PageOffsetWrapsAtTheEndOfTheWindow) {
    preparePage(90, 360);
    EXPECT_EQ(writes(draw(0, 1, 0, 1, 9, 65500)), "M01 S54");
    EXPECT_EQ(emu::machine().planes[0][54], 9);
    // A shallow line across the wrap: (140, 0) and (141, 0) end the window
    // at 65535, (142, 1) and (143, 1) lie at 65500 + 90 + 35 - 65536 = 89.
    EXPECT_EQ(writes(draw(140, 0, 143, 1, 9, 65500)), "M33 S65535 MCC S89");
    EXPECT_EQ(emu::machine().planes[1][65535], 9);
    EXPECT_EQ(emu::machine().planes[3][89], 9);
}

TEST_F(Line, AClearAfterALineStillReachesAllPlanes) {
    preparePage(90, 360);
    hiddenPageOffset = 0;
    for (auto& plane : emu::machine().planes) plane.fill(0x3B);
    drawLine(7, 7, 7, 7, 5, 0);  // leaves the Map Mask at plane 3 alone
    ASSERT_EQ(emu::machine().sequencer[0x02] & 0x0F, 0x08);
    clearHiddenPage();
    for (int p = 0; p < 4; ++p) {
        for (uint32_t i = 0; i < 65536; ++i) {
            ASSERT_EQ(emu::machine().planes[p][i], i < 32000 ? 0 : 0x3B) << "plane " << p << " offset " << i;
        }
    }
}

// ---- clipping by hand ------------------------------------------------------

TEST_F(LineClipping, KeepsTheInPagePartOfLinesThatLeaveThePage) {
    preparePage(90, 360);
    const uint16_t page = 32400;
    // Rows above the page: the vertical line starts at row 0.
    EXPECT_EQ(writes(draw(8, -3, 8, 2, 1, page)), "M01 S32402 S32492 S32582");
    // Rows below it: the last row is 359.
    EXPECT_EQ(writes(draw(8, 358, 8, 400, 1, page)), "M01 S64622 S64712");
    // Ends just on and just past the last row and column.
    EXPECT_EQ(writes(draw(8, 358, 8, 360, 1, page)), "M01 S64622 S64712");
    EXPECT_EQ(writes(draw(357, 359, 360, 359, 1, page)), "M0E S64799");
    EXPECT_EQ(writes(draw(0, 357, 3, 360, 1, page)), "M11 S64530 M22 S64620 M44 S64710");
    // Columns left and right of it on one row.
    EXPECT_EQ(writes(draw(-5, 3, 6, 3, 1, page)), "M0F S32670 MC7 S32671");
    EXPECT_EQ(writes(draw(355, 0, 400, 0, 1, page)), "M78 S32488 M8F S32489");
    // A shallow line entering at the left edge keeps its rows and its
    // grouping: of (-2, 0)-(7, 2) the page sees (0, 0), then (1, 1) to
    // (4, 1), then (5, 2) to (7, 2).
    EXPECT_EQ(writes(draw(-2, 0, 7, 2, 1, page)), "M11 S32400 MEE S32490 M11 S32491 MEE S32581");
    // Wholly outside: nothing at all, not even a Map Mask write.
    EXPECT_EQ(writes(draw(-10, -10, -1, -1, 1, page)), "");
    EXPECT_EQ(writes(draw(360, 5, 400, 9, 1, page)), "");
    EXPECT_EQ(writes(draw(0, 360, 100, 400, 1, page)), "");
    EXPECT_EQ(writes(draw(-1, 0, -1, 100, 1, page)), "");
    EXPECT_EQ(writes(draw(0, -1, 100, -1, 1, page)), "");
}

TEST_F(LineClipping, DrawsNothingWhileNoModeIsSet) {
    testsupport::freshMachine();
    setUnchainedMode(1, 360);  // rejected: the display state is all zero
    emu::machine().logging = true;
    EXPECT_EQ(writes(draw(0, 0, 10, 3, 1, 0)), "");
    EXPECT_EQ(writes(draw(0, 0, 0, 0, 1, 0)), "");
}

// ---- properties over many lines -----------------------------------------

struct Layout {
    uint16_t bytesPerLine;
    uint16_t rows;
    uint16_t pageOffset;
};

class LineProperties : public testsupport::ModelledMachineTest, public testing::WithParamInterface<Layout> {};

// Lines with both ends inside the page: all of each line, each pixel once,
// grouped as its kind says, and the same writes whichever end comes first.
TEST_P(LineProperties, LinesInsideThePage) {
    const Layout layout = GetParam();
    preparePage(layout.bytesPerLine, layout.rows);
    const int width = layout.bytesPerLine * 4;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> column(0, width - 1);
    std::uniform_int_distribution<int> row(0, layout.rows - 1);
    std::uniform_int_distribution<int> nearby(-12, 12);
    for (int n = 0; n < 3000; ++n) {
        const int x1 = column(random), y1 = row(random);
        int x2 = column(random), y2 = row(random);
        if (n % 3 == 0) {  // short lines meet more of the byte and row corners
            x2 = std::clamp(x1 + nearby(random), 0, width - 1);
            y2 = std::clamp(y1 + nearby(random), 0, layout.rows - 1);
        }
        SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")");
        const std::vector<Event> forward = draw(x1, y1, x2, y2, 7, layout.pageOffset);
        const std::vector<Event> backward = draw(x2, y2, x1, y1, 7, layout.pageOffset);
        ASSERT_EQ(writes(forward), writes(backward));

        const Decoded d = decode(forward, layout.pageOffset);
        ASSERT_TRUE(d.other.empty()) << d.other.front();
        ASSERT_TRUE(d.outside.empty());
        const int major = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        ASSERT_EQ(d.pixels.size(), static_cast<size_t>(major + 1));
        const std::set<Pixel> unique(d.pixels.begin(), d.pixels.end());
        ASSERT_EQ(unique.size(), d.pixels.size()) << "a pixel written twice";
        const std::vector<Pixel> reference = referenceLine(x1, y1, x2, y2, width, layout.rows);
        ASSERT_EQ(unique, std::set<Pixel>(reference.begin(), reference.end()));

        // One store per row-and-byte run of a shallow line; per pixel of a
        // steep one; a vertical line sets the Map Mask once.
        std::set<std::pair<int64_t, int64_t>> runs;
        for (const Pixel& p : reference) runs.insert({p.y, p.x / 4});
        if (x1 == x2) {
            ASSERT_EQ(d.maskWrites, 1u);
            ASSERT_EQ(d.stores, reference.size());
        } else if (y1 == y2) {
            ASSERT_LE(d.maskWrites, 3u);
            ASSERT_EQ(d.stores, runs.size());
        } else if (std::abs(y2 - y1) <= std::abs(x2 - x1)) {
            ASSERT_EQ(d.stores, runs.size());
            ASSERT_EQ(d.maskWrites, d.stores);
        } else {
            ASSERT_EQ(d.stores, reference.size());
            ASSERT_EQ(d.maskWrites, d.stores);
        }
    }
}

// Ends anywhere in the 16-bit range: exactly the in-page pixels of the
// unclipped line, nothing outside the page, a cost that follows what is seen.
TEST_P(LineProperties, ClippedLinesKeepTheirInPagePixels) {
    const Layout layout = GetParam();
    preparePage(layout.bytesPerLine, layout.rows);
    const int width = layout.bytesPerLine * 4;
    std::mt19937 random(77031);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> near(-400, 2500);
    std::uniform_int_distribution<int> edge(0, 60);
    std::uniform_int_distribution<int> pick(0, 3);
    auto coordinate = [&]() {
        switch (pick(random)) {
        case 0: return any(random);
        case 1: return near(random);
        case 2: return -32768 + edge(random);
        default: return 32767 - edge(random);
        }
    };
    for (int n = 0; n < 3000; ++n) {
        int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
        if (n % 4 == 0) {  // short of the edges: lines cut by one or two of them
            std::uniform_int_distribution<int> nearX(-40, width + 40), nearY(-40, layout.rows + 40);
            x1 = nearX(random), y1 = nearY(random), x2 = nearX(random), y2 = nearY(random);
        }
        const int insideX = std::uniform_int_distribution<int>(0, width - 1)(random);
        const int insideY = std::uniform_int_distribution<int>(0, layout.rows - 1)(random);
        switch (n % 6) {
        case 0: x2 = x1; break;  // vertical
        case 1: y2 = y1; break;  // horizontal
        case 2:                  // one end inside the page
            x1 = insideX;
            y1 = insideY;
            break;
        case 3:  // both ends outside, through (or near) a point of the page
            x2 = std::clamp(2 * insideX - x1, -32768, 32767);
            y2 = std::clamp(2 * insideY - y1, -32768, 32767);
            break;
        default: break;
        }
        SCOPED_TRACE(testing::Message() << "(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")");
        const std::vector<Event> forward = draw(x1, y1, x2, y2, 3, layout.pageOffset);
        const std::vector<Event> backward = draw(x2, y2, x1, y1, 3, layout.pageOffset);
        ASSERT_EQ(writes(forward), writes(backward));

        const Decoded d = decode(forward, layout.pageOffset);
        ASSERT_TRUE(d.other.empty()) << d.other.front();
        ASSERT_TRUE(d.outside.empty()) << "store outside the page at " << d.outside.front();
        const std::set<Pixel> unique(d.pixels.begin(), d.pixels.end());
        ASSERT_EQ(unique.size(), d.pixels.size()) << "a pixel written twice";
        const std::vector<Pixel> seen =
            insidePage(referenceLine(x1, y1, x2, y2, width, layout.rows), width, layout.rows);
        ASSERT_EQ(unique, std::set<Pixel>(seen.begin(), seen.end()));
        ASSERT_LE(forward.size(), 2 * seen.size()) << "more writes than the visible pixels need";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LineProperties,
                         testing::Values(Layout{90, 360, 32400},  // the hidden page of two
                                         Layout{90, 360, 0},      // the other one
                                         Layout{90, 728, 0},      // one page, whole window
                                         Layout{510, 64, 65000},  // widest line, wrapping page
                                         Layout{80, 409, 0}));

// Far ends: the log holds what the visible part needs, not a walk over the
// invisible tens of thousands of pixels.
TEST_F(LineClipping, FarEndsCostOnlyTheVisiblePart) {
    preparePage(90, 360);
    struct Far {
        int x1, y1, x2, y2;
        size_t visible;  // pixels inside the 360 x 360 page
    };
    const Far cases[] = {
        {-32768, 100, 32767, 101, 360},       // nearly flat across the page
        {100, 100, -32768, -32768, 101},      // 45 degrees up to the corner
        {-32768, -32768, 32767, 32767, 360},  // the diagonal
        {5, 32767, 6, -32768, 360},           // nearly upright
        {-32768, 32767, 32767, -32768, 0},    // x + y = -1 throughout: never in the page
        {-32768, -32768, 32767, -1, 0},       // above the page throughout
    };
    for (const Far& f : cases) {
        SCOPED_TRACE(testing::Message() << "(" << f.x1 << ", " << f.y1 << ", " << f.x2 << ", " << f.y2 << ")");
        const std::vector<Event> log = draw(f.x1, f.y1, f.x2, f.y2, 1, 32400);
        const Decoded d = decode(log, 32400);
        EXPECT_EQ(d.pixels.size(), f.visible);
        EXPECT_TRUE(d.outside.empty());
        EXPECT_LE(log.size(), 2 * f.visible);
    }
}

}  // namespace

// The picture of the whole video memory: the program's own routines set the
// mode, lay out the pages, flip and draw; the picture must show each pixel
// where the page geometry puts it (offset P + y x 90 + x / 4, plane x mod 4)
// and the outlines where the start addresses point.
#include <gtest/gtest.h>

#include "line/line.h"
#include "inside/memory_picture.h"
#include "tests/common/fresh_machine.h"
#include "vga/vga.h"

namespace {

using testsupport::FreshMachineTest;

emu::Rgb dacColour(const emu::Machine& m, uint8_t index) {
    auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    return {widen(m.dac[index][0]), widen(m.dac[index][1]), widen(m.dac[index][2])};
}

// Where the geometry puts pixel (x, y) of the page at pageOffset, in the
// memory picture: the window offset's line and the byte's four columns.
struct At {
    int x, y;
};
At placeOf(const inside::MemoryLayout& l, unsigned pageOffset, unsigned x, unsigned y) {
    const unsigned offset = pageOffset + y * 90 + x / 4;
    return {l.left + static_cast<int>((offset % 90) * 4 + x % 4), l.top + static_cast<int>(offset / 90)};
}

// A rectangle of the memory picture: top left pixel and size.
struct Box {
    int x, y, w, h;
    // On the one-pixel frame just outside the box.
    bool onOutline(int px, int py) const {
        const bool across = px >= x - 1 && px <= x + w && (py == y - 1 || py == y + h);
        const bool down = py >= y - 1 && py <= y + h && (px == x - 1 || px == x + w);
        return across || down;
    }
};

// The box's outline all round, in its colour, but where the other box's
// outline crosses it.
void expectOutline(const emu::RgbImage& p, const Box& box, emu::Rgb colour, const Box& other, emu::Rgb otherColour) {
    int wrong = 0, crossings = 0;
    for (int py = box.y - 1; py <= box.y + box.h; ++py)
        for (int px = box.x - 1; px <= box.x + box.w; ++px) {
            if (!box.onOutline(px, py)) continue;
            if (p.at(px, py) == colour) continue;
            if (p.at(px, py) == otherColour && other.onOutline(px, py)) ++crossings;
            else if (wrong++ < 4) ADD_FAILURE() << "(" << px << ", " << py << ") is not on the outline";
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(crossings, 4);
    // Just inside, the memory shows (black here, where nothing is drawn).
    EXPECT_EQ(p.at(box.x, box.y + box.h / 2), emu::Rgb{});
    EXPECT_EQ(p.at(box.x + box.w - 1, box.y + box.h / 2), emu::Rgb{});
}

// Some pixel of the label area, right of the memory, in the colour, between
// rows y and y + 8.
bool labelled(const emu::RgbImage& p, const inside::MemoryLayout& l, int y, emu::Rgb colour) {
    for (int py = y; py < y + 9 && py < p.height; ++py)
        for (int px = l.left + static_cast<int>(l.bytesPerLine * 4) + 2; px < p.width; ++px)
            if (p.at(px, py) == colour) return true;
    return false;
}

class MemoryPictureTest : public FreshMachineTest {
protected:
    void SetUp() override {
        setUnchainedMode(0, 360);
        setupDoubleBuffer(360);
        setGreyPalette();
    }
    inside::HiddenPage hidden() const { return {true, hiddenPageOffset, maxRows}; }
};

TEST_F(MemoryPictureTest, LaysOutAllOfTheWindowAsTheLogicalScreen) {
    const inside::MemoryLayout l = inside::memoryLayout(m);
    EXPECT_EQ(l.bytesPerLine, 90u);
    EXPECT_EQ(l.lines, 729u);  // 728 whole lines and 16 bytes of one more
    const emu::RgbImage p = inside::memoryPicture(m, hidden());
    EXPECT_EQ(p.width, l.width);
    EXPECT_EQ(p.height, l.height);
    EXPECT_GE(l.left, 1);
    EXPECT_GE(l.top, 1);
    EXPECT_GE(l.height, l.top + 729 + 1);
    EXPECT_GT(l.width, l.left + 360 + 1);
    // The last line holds 16 bytes: 64 pixels of memory, then none.
    EXPECT_EQ(p.at(l.left + 63, l.top + 728), dacColour(m, 0));
    EXPECT_NE(p.at(l.left + 64, l.top + 728), dacColour(m, 0));
}

TEST_F(MemoryPictureTest, PixelsOfBothPagesWhereTheGeometryPutsThem) {
    flipPage(0, 0);  // page 1 shown, page 0 hidden
    flipPage(0, 0);  // page 0 shown, page 1 hidden
    ASSERT_EQ(visiblePageOffset, 0u);
    ASSERT_EQ(hiddenPageOffset, 32400u);
    struct Dot {
        unsigned page, x, y;
        uint8_t colour;
    };
    // Every plane and both ends of a line, in both pages.
    const Dot dots[] = {
        {32400, 123, 45, 40}, {32400, 0, 0, 10},   {32400, 359, 359, 63}, {32400, 2, 300, 20},
        {0, 201, 150, 30},    {0, 317, 198, 50},   {0, 340, 250, 61},
    };
    for (const Dot& d : dots) drawLine(static_cast<int16_t>(d.x), static_cast<int16_t>(d.y), static_cast<int16_t>(d.x),
                                       static_cast<int16_t>(d.y), d.colour, static_cast<uint16_t>(d.page));
    const inside::MemoryLayout l = inside::memoryLayout(m);
    const emu::RgbImage p = inside::memoryPicture(m, hidden());
    for (const Dot& d : dots) {
        SCOPED_TRACE(testing::Message() << "page " << d.page << " (" << d.x << ", " << d.y << ")");
        const At at = placeOf(l, d.page, d.x, d.y);
        EXPECT_EQ(p.at(at.x, at.y), dacColour(m, d.colour));
        // Its neighbours on the line, in the planes beside it, are not lit
        // (the outline may pass over the page's edge columns).
        if (d.x > 0 && d.x < 359) {
            EXPECT_EQ(p.at(at.x - 1, at.y), dacColour(m, 0));
            EXPECT_EQ(p.at(at.x + 1, at.y), dacColour(m, 0));
        }
    }
    // Pixel (123, 45) of the hidden page: offset 32400 + 4050 + 30, that is
    // line 405, byte 30, plane 3.
    EXPECT_EQ(p.at(l.left + 123, l.top + 405), dacColour(m, 40));
}

TEST_F(MemoryPictureTest, OutlinesWhereTheStartAddressesPoint) {
    const inside::MemoryLayout l = inside::memoryLayout(m);
    {
        SCOPED_TRACE("page 1 shown at 32400, page 0 hidden");
        flipPage(0, 0);
        ASSERT_EQ(m.latchedStartAddress, 32400u);
        const emu::RgbImage p = inside::memoryPicture(m, hidden());
        const Box shown{l.left, l.top + 360, 320, 200}, page{l.left, l.top, 360, 360};
        expectOutline(p, shown, inside::shownColour, page, inside::hiddenColour);
        expectOutline(p, page, inside::hiddenColour, shown, inside::shownColour);
        EXPECT_TRUE(labelled(p, l, l.top, inside::hiddenColour));
        EXPECT_TRUE(labelled(p, l, l.top + 360, inside::shownColour));
    }
    {
        SCOPED_TRACE("panned by (5, 2) on page 0: start 0 + 2 x 90 + 1, pel pan 1");
        flipPage(5, 2);
        ASSERT_EQ(m.latchedStartAddress, 181u);
        const emu::RgbImage p = inside::memoryPicture(m, hidden());
        const Box shown{l.left + 5, l.top + 2, 320, 200}, page{l.left, l.top + 360, 360, 360};
        expectOutline(p, shown, inside::shownColour, page, inside::hiddenColour);
        expectOutline(p, page, inside::hiddenColour, shown, inside::shownColour);
        EXPECT_TRUE(labelled(p, l, l.top + 2, inside::shownColour));
        EXPECT_TRUE(labelled(p, l, l.top + 360, inside::hiddenColour));
    }
    {
        SCOPED_TRACE("without a hidden page, only what is shown");
        const emu::RgbImage p = inside::memoryPicture(m, inside::HiddenPage{});
        int hiddenPixels = 0;
        for (const emu::Rgb& c : p.pixels) hiddenPixels += c == inside::hiddenColour;
        EXPECT_EQ(hiddenPixels, 0);
    }
}

}  // namespace

// The desktop icon's square around the logo and its scaling by area: the
// logo in the middle of the square, at the screen's 4:3 (pixels 1.2 times
// as tall as wide), averaged in linear light, and thin lines kept visible.
#include <gtest/gtest.h>

#include <algorithm>

#include "packaging/desktop/icon.h"

namespace {

// A black picture of 320 x 200 (the program's screen) with a rectangle of
// one grey lit, or a checkerboard of it where checks is set.
icon::Picture withRectangle(int left, int top, int width, int height, uint8_t grey, bool checks = false) {
    icon::Picture p(320, 200);
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (!checks || (x + y) % 2 == 0) std::fill_n(p.at(x, y), 3, grey);
    return p;
}

uint8_t greyAt(const icon::Picture& p, int x, int y) {
    const uint8_t* v = p.at(x, y);
    EXPECT_TRUE(v[0] == v[1] && v[1] == v[2]) << "not grey at " << x << ", " << y;
    return v[0];
}

TEST(LogoSquare, CentresTheLitPixelsAndMeasuresThemAsShown) {
    struct Case {
        const char* what;
        int left, top, width, height;
        double margin;
        icon::Square expected;
    };
    // A row counts 1.2 columns: 100 rows are as tall as 120 columns.
    const Case cases[] = {
        {"wider than tall", 10, 20, 200, 50, 0, {10, 24 - 70, 200}},
        {"taller than wide", 100, 0, 60, 200, 0, {130 - 120, 0, 240}},
        {"as tall as wide on the screen", 40, 50, 120, 100, 0, {40, 60, 120}},
        {"with a margin of a tenth", 10, 20, 200, 50, 0.1, {10 - 20, 24 - 90, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const icon::Square s = icon::logoSquare(withRectangle(c.left, c.top, c.width, c.height, 90), c.margin);
        EXPECT_NEAR(s.left, c.expected.left, 1e-9);
        EXPECT_NEAR(s.top, c.expected.top, 1e-9);
        EXPECT_NEAR(s.side, c.expected.side, 1e-9);
    }
    EXPECT_EQ(icon::logoSquare(icon::Picture(320, 200), 0.1).side, 0) << "an all-black picture has no logo";
}

TEST(ScaleSquare, ASquareOnTheScreenFillsTheIconAndTheRestIsBlack) {
    // 120 columns by 100 rows is a square as shown: at any size, the whole
    // icon is its grey, which no scaling that took rows for columns gives.
    const icon::Picture lit = withRectangle(40, 50, 120, 100, 200);
    for (int size : {16, 48, 120, 256}) {
        SCOPED_TRACE(size);
        const icon::Picture icon = icon::scaleSquare(lit, icon::logoSquare(lit, 0), size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) ASSERT_EQ(greyAt(icon, x, y), 200) << x << ", " << y;
    }
    // With a margin, the border is black: the square reaches past the
    // picture's top and bottom, which count as black too.
    const icon::Picture wide = withRectangle(0, 90, 320, 20, 200);
    const icon::Square square = icon::logoSquare(wide, 0.25);
    ASSERT_LT(square.top, 0);
    const icon::Picture icon = icon::scaleSquare(wide, square, 30);
    for (int x = 0; x < 30; ++x) {
        EXPECT_EQ(greyAt(icon, x, 0), 0);
        EXPECT_EQ(greyAt(icon, x, 29), 0);
    }
    EXPECT_EQ(greyAt(icon, 0, 15), 0) << "the margin at the left";
    EXPECT_EQ(greyAt(icon, 15, 15), 200);
}

TEST(ScaleSquare, AveragesInLinearLight) {
    // A white block beside a checkerboard of white and black, halved: the
    // checkerboard's pixels are half the white's light, sRGB 188, where a
    // mean of the stored values would give 128.
    icon::Picture p = withRectangle(0, 0, 100, 100, 255);
    const icon::Picture checks = withRectangle(100, 0, 100, 100, 255, true);
    for (int y = 0; y < 100; ++y) std::copy_n(checks.at(100, y), 300, p.at(100, y));
    const icon::Square whole{0, 0, 200};  // the top 200 / 1.2 rows of both
    const icon::Picture icon = icon::scaleSquare(p, whole, 100);
    EXPECT_EQ(greyAt(icon, 10, 10), 255);
    EXPECT_EQ(greyAt(icon, 75, 10), 188);
}

TEST(ScaleSquare, KeepsALineOfOnePixelVisibleAtTheSmallestSize) {
    // One column of grey 100 (a line of the logo), 125 rows long, in a
    // square 200 columns wide: at 16 x 16 an icon pixel takes 12.5 columns,
    // in which the line alone gives sRGB 26 (8 as a mean of the stored
    // values). Brightened, the line's icon pixels show its own grey, in its
    // place (column 160 is the 99th of the square, in icon column 7; its 125
    // rows, 150 as shown, are icon rows 0 to 11), and the rest stays black.
    const icon::Picture line = withRectangle(160, 0, 1, 125, 100);
    const icon::Picture icon = icon::scaleSquare(line, icon::Square{61, 0, 200}, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(greyAt(icon, x, y), x == 7 && y < 12 ? 100 : 0) << x << ", " << y;
}

}  // namespace

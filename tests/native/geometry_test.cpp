// Where the picture sits in the window, how it is scaled into it and how
// the pointer maps onto the mouse driver's range.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "native/geometry.h"

using native::MousePosition;
using native::Rect;

TEST(WindowGeometry, PictureIsTheLargestCentred4by3Rectangle) {
    struct Case {
        int w, h;
        Rect expected;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},      // exactly 4:3
        {320, 240, {0, 0, 320, 240}},
        {800, 400, {133, 0, 533, 400}},    // too wide: bars left and right
        {640, 600, {0, 60, 640, 480}},     // too tall: bars above and below
        {641, 480, {0, 0, 640, 480}},      // one column too wide: bar of 1 on the right
        {4, 3, {0, 0, 4, 3}},
        {1, 1, {0, 0, 1, 0}},              // too small to show anything
        {0, 480, {}},
        {640, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const Rect r = native::pictureRect(c.w, c.h);
        EXPECT_EQ(r, c.expected);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, std::max(c.w, 0));
        EXPECT_LE(r.y + r.h, std::max(c.h, 0));
    }
}

TEST(WindowGeometry, NearestNeighbourCoversEverySourcePixelInOrder) {
    // Scaling 320 onto any width at least as large shows every source column,
    // each in one run of adjacent columns, in order.
    for (int length : {320, 321, 480, 533, 640, 853, 1279, 1920}) {
        SCOPED_TRACE(length);
        int expected = 0;
        for (int d = 0; d < length; ++d) {
            const int s = native::sourceIndex(d, length, 320);
            ASSERT_TRUE(s == expected || s == expected + 1) << d;
            expected = s;
        }
        EXPECT_EQ(native::sourceIndex(0, length, 320), 0);
        EXPECT_EQ(expected, 319);
    }
    EXPECT_EQ(native::sourceIndex(479, 480, 200), 199);
    EXPECT_EQ(native::sourceIndex(5, 6, 5), 4);  // 6 rows showing 5: the last one doubled
}

TEST(WindowGeometry, PointerMapsOntoTheDriverRange) {
    const Rect full{0, 0, 640, 480};
    const Rect letterboxed = native::pictureRect(800, 400);  // x 133, width 533
    struct Case {
        const char* what;
        int x, y;
        Rect picture;
        MousePosition expected;
    };
    const Case cases[] = {
        {"top left corner", 0, 0, full, {0, 0}},
        {"bottom right corner", 639, 479, full, {639, 199}},
        {"centre", 320, 240, full, {320, 100}},
        {"one window pixel per driver column", 101, 12, full, {101, 5}},
        {"left of the window", -5, 100, full, {0, 41}},
        {"below the window", 10, 900, full, {10, 199}},
        {"on the left bar", 50, 200, letterboxed, {0, 100}},
        {"on the right bar", 790, 200, letterboxed, {639, 100}},
        {"first picture column", 133, 0, letterboxed, {0, 0}},
        {"last picture column of 533 (640 * 532 / 533)", 133 + 532, 399, letterboxed, {638, 199}},
        {"middle of a letterboxed picture", 133 + 266, 200, letterboxed, {319, 100}},
        {"a picture of no size", 10, 10, Rect{}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(native::mouseFromWindow(c.x, c.y, c.picture), c.expected);
    }
}

TEST(WindowGeometry, ChangedAreaIsTheBoundingBoxOfTheDifferingPixels) {
    constexpr int w = 320, h = 200;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;
        Rect expected;
    };
    const Case cases[] = {
        {"the same picture", {}, {}},
        {"the first pixel", {{0, 0}}, {0, 0, 1, 1}},
        {"the last pixel", {{319, 199}}, {319, 199, 1, 1}},
        {"both ends of one row", {{0, 50}, {319, 50}}, {0, 50, 320, 1}},
        {"two pixels far apart", {{300, 7}, {5, 150}}, {5, 7, 296, 144}},
        {"the leftmost on a lower row", {{200, 10}, {201, 11}, {3, 12}}, {3, 10, 199, 3}},
    };
    const std::vector<uint8_t> a(w * h, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = a;
        for (auto [x, y] : c.changed) b[y * w + x] = 8;
        EXPECT_EQ(native::changedArea(a.data(), b.data(), w, h), c.expected);
    }
}

TEST(WindowGeometry, ScaledPictureShowsTheNearestSourcePixelAndBlackBarsInAnyPartDrawn) {
    // A picture in which neighbouring pixels differ, each index its own colour.
    constexpr int sw = 320, sh = 200;
    std::vector<uint8_t> source(sw * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) source[y * sw + x] = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
    uint32_t colours[256];
    for (uint32_t i = 0; i < 256; ++i) colours[i] = 0x01000000u + i * 0x010307u;
    const uint32_t black = 0xFF000000u;
    static constexpr uint32_t padding = 0xDE000000u;

    const std::pair<int, int> sizes[] = {{640, 480}, {800, 400}, {500, 600}, {641, 479}, {1279, 721},
                                         {320, 200}, {319, 239}, {4, 3},     {1, 1},     {2000, 20}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const native::ScaleTables t = native::scaleTables(w, h, sw, sh);
        ASSERT_TRUE(t.fits(w, h, sw, sh));
        const Rect r = native::pictureRect(w, h);
        // The whole window, a part over both a bar and the picture, and the
        // window parts of some source areas.
        std::vector<Rect> areas{{0, 0, w, h}, {0, h / 3, w / 2 + 1, h / 3 + 1}};
        for (const Rect& from : {Rect{0, 0, 1, 1}, Rect{319, 199, 1, 1}, Rect{17, 33, 150, 101}}) {
            // The window part of a source area: every window pixel that shows
            // a source pixel of it, and no other.
            const Rect part = native::windowArea(t, from);
            Rect expected{};
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) {
                    const int sx = native::sourceIndex(x - r.x, r.w, sw), sy = native::sourceIndex(y - r.y, r.h, sh);
                    if (sx < from.x || sx >= from.x + from.w || sy < from.y || sy >= from.y + from.h)
                        continue;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            if (x1 >= 0) expected = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
            EXPECT_EQ(part, expected) << "source area " << from.x << "," << from.y << " " << from.w << "x" << from.h;
            areas.push_back(part);
        }
        for (const Rect& area : areas) {
            SCOPED_TRACE(testing::Message() << "area " << area.x << "," << area.y << " " << area.w << "x" << area.h);
            // Rows three pixels longer than the window: they must stay
            // untouched, as must everything outside the area.
            const int stride = w + 3;
            // Untouched pixels keep a value of their own position.
            auto untouched = [stride](int x, int y) { return padding + static_cast<uint32_t>(y * stride + x); };
            std::vector<uint32_t> pixels(static_cast<size_t>(stride) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < stride; ++x) pixels[static_cast<size_t>(y) * stride + x] = untouched(x, y);
            native::drawScaled(source.data(), colours, black, t, reinterpret_cast<uint8_t*>(pixels.data()),
                               static_cast<ptrdiff_t>(stride) * 4, area);
            size_t wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < stride; ++x) {
                    uint32_t expected = untouched(x, y);
                    if (x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h && x < w) {
                        const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                        expected = inside ? colours[source[native::sourceIndex(y - r.y, r.h, sh) * sw +
                                                           native::sourceIndex(x - r.x, r.w, sw)]]
                                          : black;
                    }
                    wrong += pixels[static_cast<size_t>(y) * stride + x] != expected;
                }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// Where the picture sits in the window, how it is scaled into it and how
// the pointer maps onto the mouse driver's range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "native/window/geometry.h"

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
    // The source pixel under the middle of each destination pixel: of 6
    // rows showing 5, the middle one doubled; of 2 showing 4, the second
    // and the fourth.
    const int sixOfFive[] = {0, 1, 2, 2, 3, 4};
    for (int d = 0; d < 6; ++d) EXPECT_EQ(native::sourceIndex(d, 6, 5), sixOfFive[d]) << d;
    EXPECT_EQ(native::sourceIndex(0, 2, 4), 1);
    EXPECT_EQ(native::sourceIndex(1, 2, 4), 3);
    // Exact in whole numbers where floating point would not be: a window of
    // 65535 showing 320 columns.
    EXPECT_EQ(native::sourceIndex(65534, 65535, 320), 319);
    EXPECT_EQ(native::sourceIndex(32767, 65535, 320), 160);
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
        {"a lower row right of the first", {{200, 10}, {250, 11}}, {200, 10, 51, 2}},
        {"a lower row left of the first", {{100, 10}, {50, 11}}, {50, 10, 51, 2}},
    };
    const std::vector<uint8_t> a(w * h, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = a;
        for (auto [x, y] : c.changed) b[y * w + x] = 8;
        EXPECT_EQ(native::changedArea(a.data(), b.data(), w, h), c.expected);
    }
}

// Window sizes that scale up, down, letterbox either way, and barely show.
const std::pair<int, int> windowSizes[] = {{640, 480}, {800, 400},  {500, 600}, {641, 479}, {1279, 721},
                                           {320, 200}, {319, 239}, {4, 3},     {1, 1},     {2000, 20}};

// A window and the part of it drawn: all of it, or a part as of a window
// partly off the screen, larger than the screen, over the picture's edges.
struct Viewed {
    int w, h;
    Rect view;
};
std::vector<Viewed> viewedWindows() {
    std::vector<Viewed> all;
    for (auto [w, h] : windowSizes) all.push_back({w, h, Rect{0, 0, w, h}});
    all.push_back({800, 400, Rect{100, 50, 300, 200}});      // over the left bar's edge
    all.push_back({640, 480, Rect{600, 0, 40, 480}});        // the last columns
    all.push_back({65535, 65535, Rect{32000, 8000, 640, 480}});  // across the top bar's edge at row 8192
    all.push_back({65535, 65535, Rect{0, 0, 2048, 1536}});        // all letterbox
    all.push_back({65535, 40000, Rect{63487, 38464, 2048, 1536}});  // the bottom right corner
    return all;
}

// A picture in which neighbouring pixels differ, each index its own colour.
std::vector<uint8_t> testPicture() {
    std::vector<uint8_t> source(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) source[y * 320 + x] = static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y));
    return source;
}

struct Colours {
    uint32_t of[256];
    Colours() {
        for (uint32_t i = 0; i < 256; ++i) of[i] = 0x01000000u + i * 0x010307u;
    }
};
constexpr uint32_t black = 0xFF000000u;

// Rows three pixels longer than the window, each pixel first a value of its
// own position, so that a pixel written that should not be shows.
struct Buffer {
    int stride;
    std::vector<uint32_t> pixels;
    Buffer(int w, int h) : stride(w + 3), pixels(static_cast<size_t>(stride) * h) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xDE000000u + static_cast<uint32_t>(i);
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    ptrdiff_t pitch() const { return static_cast<ptrdiff_t>(stride) * 4; }
};

TEST(WindowGeometry, ScaledPictureShowsTheNearestSourcePixelAndBlackBars) {
    const std::vector<uint8_t> source = testPicture();
    const Colours colours;
    for (const Viewed& c : viewedWindows()) {
        const Rect& v = c.view;
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", view " << v.x << "," << v.y << " " << v.w << "x"
                                        << v.h);
        const native::ScaleTables t = native::scaleTables(c.w, c.h, 320, 200, v);
        ASSERT_TRUE(t.fits(c.w, c.h, v, 320, 200));
        // Nothing longer than the view and the source.
        EXPECT_LE(t.column.size(), static_cast<size_t>(v.w));
        EXPECT_LE(t.row.size(), static_cast<size_t>(v.h));
        Buffer buffer(v.w, v.h);
        const Buffer untouched = buffer;
        native::drawScaled(source.data(), colours.of, black, t, buffer.bytes(), buffer.pitch());
        const Rect r = native::pictureRect(c.w, c.h);
        size_t wrong = 0;
        for (int by = 0; by < v.h; ++by)
            for (int bx = 0; bx < buffer.stride; ++bx) {
                const size_t i = static_cast<size_t>(by) * buffer.stride + bx;
                uint32_t expected = untouched.pixels[i];
                if (bx < v.w) {
                    const int x = v.x + bx, y = v.y + by;
                    const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                    expected = inside ? colours.of[source[native::sourceIndex(y - r.y, r.h, 200) * 320 +
                                                          native::sourceIndex(x - r.x, r.w, 320)]]
                                      : black;
                }
                wrong += buffer.pixels[i] != expected;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// The same drawing in pixels of 8 and 16 bits: the colours cut to them.
TEST(WindowGeometry, NarrowPixelsGetTheColoursCutToTheirSize) {
    const std::vector<uint8_t> source = testPicture();
    const Colours colours;
    const native::ScaleTables t = native::scaleTables(800, 400, 320, 200, Rect{100, 10, 500, 300});
    std::vector<uint32_t> wide(500 * 300);
    native::drawScaled(source.data(), colours.of, black, t, reinterpret_cast<uint8_t*>(wide.data()), 500 * 4);
    std::vector<uint16_t> half(502 * 300);
    native::drawScaled<uint16_t>(source.data(), colours.of, black, t, reinterpret_cast<uint8_t*>(half.data()), 502 * 2);
    std::vector<uint8_t> byte(504 * 300);
    native::drawScaled<uint8_t>(source.data(), colours.of, black, t, byte.data(), 504);
    size_t wrong = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 500; ++x) {
            const uint32_t w = wide[y * 500 + x];
            wrong += half[y * 502 + x] != static_cast<uint16_t>(w);
            wrong += byte[y * 504 + x] != static_cast<uint8_t>(w);
        }
    EXPECT_EQ(wrong, 0u);
}

TEST(WindowGeometry, WindowAreaOfSourcePixelsIsExactlyTheWindowPixelsShowingThem) {
    for (const Viewed& c : viewedWindows()) {
        const Rect& v = c.view;
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", view " << v.x << "," << v.y << " " << v.w << "x"
                                        << v.h);
        const native::ScaleTables t = native::scaleTables(c.w, c.h, 320, 200, v);
        const Rect shown = native::intersection(t.picture, v);
        for (const Rect& from : {Rect{0, 0, 1, 1}, Rect{319, 199, 1, 1}, Rect{17, 33, 150, 101}, Rect{0, 0, 320, 200},
                                 Rect{100, 0, 1, 200}}) {
            // The bounding box of the window pixels in the view that show a
            // source pixel of `from`.
            int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
            const Rect& r = t.picture;
            for (int x = shown.x; x < shown.x + shown.w; ++x) {
                const int sx = native::sourceIndex(x - r.x, r.w, 320);
                if (sx >= from.x && sx < from.x + from.w) x0 = std::min(x0, x), x1 = std::max(x1, x);
            }
            for (int y = shown.y; y < shown.y + shown.h; ++y) {
                const int sy = native::sourceIndex(y - r.y, r.h, 200);
                if (sy >= from.y && sy < from.y + from.h) y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
            const Rect expected = x1 >= 0 && y1 >= 0 ? Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1} : Rect{};
            EXPECT_EQ(native::windowArea(t, from), expected)
                << "source area " << from.x << "," << from.y << " " << from.w << "x" << from.h;
        }
        EXPECT_EQ(native::windowArea(t, Rect{}), Rect{});
    }
}

TEST(WindowGeometry, DrawingTheChangedPixelsGivesTheDrawingOfTheNewPicture) {
    const std::vector<uint8_t> before = testPicture();
    // Single pixels at the corners, a line across and a block: the changes a
    // frame of the logo makes, and the edges of the picture.
    std::vector<uint8_t> after = before;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{319, 0}, std::pair{0, 199}, std::pair{319, 199}})
        after[y * 320 + x] ^= 0x55;
    for (int x = 40; x < 290; ++x) after[(60 + x / 5) * 320 + x] = 200;
    for (int y = 120; y < 150; ++y)
        for (int x = 150; x < 170; ++x) after[y * 320 + x] = static_cast<uint8_t>(x + y);
    const Colours colours;
    const Rect changed = native::changedArea(after.data(), before.data(), 320, 200);
    ASSERT_EQ(changed, (Rect{0, 0, 320, 200}));
    const Rect inner = native::changedArea(after.data() + 320, before.data() + 320, 320, 198);
    for (const Viewed& c : viewedWindows()) {
        const Rect& v = c.view;
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", view " << v.x << "," << v.y << " " << v.w << "x"
                                        << v.h);
        const native::ScaleTables t = native::scaleTables(c.w, c.h, 320, 200, v);
        Buffer expected(v.w, v.h), buffer(v.w, v.h);
        native::drawScaled(after.data(), colours.of, black, t, expected.bytes(), expected.pitch());
        native::drawScaled(before.data(), colours.of, black, t, buffer.bytes(), buffer.pitch());
        native::drawChanged(after.data(), before.data(), colours.of, t, buffer.bytes(), buffer.pitch(), changed);
        EXPECT_EQ(buffer.pixels, expected.pixels);
        // Changes within a part of the picture, drawn from that part only.
        std::vector<uint8_t> middle = before;
        std::copy(after.begin() + 320, after.end() - 320, middle.begin() + 320);
        Buffer part(v.w, v.h), partExpected(v.w, v.h);
        native::drawScaled(before.data(), colours.of, black, t, part.bytes(), part.pitch());
        native::drawScaled(middle.data(), colours.of, black, t, partExpected.bytes(), partExpected.pitch());
        native::drawChanged(middle.data(), before.data(), colours.of, t, part.bytes(), part.pitch(),
                            Rect{inner.x, inner.y + 1, inner.w, inner.h});
        EXPECT_EQ(part.pixels, partExpected.pixels);
    }
}

// The inside view beside the picture: 1:1 where the room allows, else the
// smallest whole step that fits; the picture's part left of it, as high as
// the window was before it grew.
TEST(WindowGeometry, TheInsideViewSitsAtTheTopRightAtTheLargestSizeThatFits) {
    struct Step {
        int w, h;  // the room
        int step;
    };
    const Step steps[] = {
        {640, 1024, 1}, {2048, 1536, 1}, {639, 1024, 2}, {640, 1023, 2}, {1408, 900, 2},
        {384, 768, 2},  {320, 512, 2},   {319, 512, 3},  {100, 100, 8},  {0, 0, 8},
    };
    for (const Step& s : steps) EXPECT_EQ(native::insideStepFor(s.w, s.h), s.step) << s.w << " x " << s.h;

    struct Case {
        const char* what;
        int w, h, step, partHeight;
        native::WindowLayout expected;
    };
    const Case cases[] = {
        {"hidden: the picture's part is the window", 640, 480, 0, 0, {{0, 0, 640, 480}, {}, 0}},
        {"1:1 beside a window of 640 x 480", 1280, 1024, 1, 480, {{0, 0, 640, 480}, {640, 0, 640, 1024}, 1}},
        {"half size on a low screen", 960, 512, 2, 480, {{0, 0, 640, 480}, {640, 0, 320, 512}, 2}},
        {"beside a window taller than the view", 1600, 1200, 1, 1200, {{0, 0, 960, 1200}, {960, 0, 640, 1024}, 1}},
        {"full screen: the part as high as the window", 2048, 1536, 1, 0, {{0, 0, 1408, 1536}, {1408, 0, 640, 1024}, 1}},
        {"a window narrower than the view", 500, 1024, 1, 480, {{0, 0, 0, 480}, {0, 0, 640, 1024}, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(native::windowLayout(c.w, c.h, c.step, c.partHeight), c.expected);
    }
    // The picture keeps the place it had in the window of 640 x 480.
    EXPECT_EQ(native::pictureRectIn(native::windowLayout(1280, 1024, 1, 480).part), native::pictureRect(640, 480));
}

// A few boxes around many rectangles: every rectangle inside one of them,
// close ones in one box, far ones apart, never more boxes than asked for.
TEST(WindowGeometry, BoxesAroundRectanglesHoldThemAllInFewBoxes) {
    auto inside = [](const Rect& r, const std::vector<Rect>& boxes) {
        for (const Rect& b : boxes)
            if (r.x >= b.x && r.y >= b.y && r.x + r.w <= b.x + b.w && r.y + r.h <= b.y + b.h) return true;
        return false;
    };
    struct Case {
        const char* what;
        std::vector<Rect> rects;
        size_t boxes;
    };
    std::vector<Rect> rows;
    for (int y = 100; y < 200; ++y) rows.push_back({50 + y % 7, y, 200, 1});
    std::vector<Rect> many;
    for (int i = 0; i < 40; ++i) many.push_back({(i * 97) % 600, (i * 53) % 1000, 8, 16});
    const Case cases[] = {
        {"none", {}, 0},
        {"empty ones are left out", {{5, 5, 0, 10}, {5, 5, 10, 0}}, 0},
        {"the rows of a line drawn, one box", rows, 1},
        {"a word at the top, one at the bottom: two boxes", {{0, 0, 64, 16}, {0, 1000, 64, 16}}, 2},
        {"many far apart, at most eight", many, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Rect> boxes = native::boxesAround(c.rects);
        EXPECT_EQ(boxes.size(), c.boxes);
        for (const Rect& r : c.rects) EXPECT_TRUE(r.w <= 0 || r.h <= 0 || inside(r, boxes));
    }
}

// An RGB picture's area drawn into a view at half size: each window pixel
// of the area the source pixel under its middle, nothing outside the area.
TEST(WindowGeometry, AnAreaOfAnRgbPictureIsDrawnWhereItIsShown) {
    constexpr int sw = 16, sh = 8;
    std::vector<uint32_t> source(sw * sh);
    for (int i = 0; i < sw * sh; ++i) source[i] = 0x10000u * static_cast<uint32_t>(i) + 1;
    const Rect place{20, 4, sw / 2, sh / 2};
    const native::ScaleTables t = native::scaleTablesFor(40, 20, sw, sh, Rect{0, 0, 40, 20}, place, place);
    std::vector<uint32_t> pixels(40 * 20, 0);
    const Rect area{4, 2, 6, 4};
    native::drawArea<uint32_t>(source.data(), t, reinterpret_cast<uint8_t*>(pixels.data()), 40 * 4, area,
                               [](uint32_t c) { return c; });
    const Rect drawn = native::windowArea(t, area);
    EXPECT_EQ(drawn, (Rect{22, 5, 3, 2}));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool in = x >= drawn.x && x < drawn.x + drawn.w && y >= drawn.y && y < drawn.y + drawn.h;
            const uint32_t expected =
                in ? source[static_cast<size_t>(native::sourceIndex(y - place.y, place.h, sh)) * sw +
                            native::sourceIndex(x - place.x, place.w, sw)]
                   : 0;
            EXPECT_EQ(pixels[static_cast<size_t>(y) * 40 + x], expected) << x << ", " << y;
        }
}

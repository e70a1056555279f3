// Where the 320 x 200 picture sits in a window, how it is scaled into it,
// and how a pointer position in the window becomes a mouse driver position.
// Pure arithmetic, shared by the window, its tests and benchmarks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace native {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle that fits the window, centred in it; the rest
// of the window is the black letterbox.
inline Rect pictureRect(int windowWidth, int windowHeight) {
    if (windowWidth <= 0 || windowHeight <= 0) return {};
    Rect r;
    if (int64_t{windowWidth} * 3 <= int64_t{windowHeight} * 4) {
        r.w = windowWidth;
        r.h = static_cast<int>(int64_t{windowWidth} * 3 / 4);
    } else {
        r.h = windowHeight;
        r.w = static_cast<int>(int64_t{windowHeight} * 4 / 3);
    }
    r.x = (windowWidth - r.w) / 2;
    r.y = (windowHeight - r.h) / 2;
    return r;
}

// Nearest-neighbour scaling: the source column (or row) that destination
// column (or row) d of a span of length destLength shows.
inline int sourceIndex(int d, int destLength, int sourceLength) {
    return static_cast<int>(int64_t{d} * sourceLength / destLength);
}

// Nearest-neighbour scaling of a sourceWidth x sourceHeight picture into a
// window, worked out once for each window size: the picture rectangle and,
// for each of its columns and rows, the source column and row it shows.
struct ScaleTables {
    int windowWidth = 0, windowHeight = 0;
    int sourceWidth = 0, sourceHeight = 0;
    Rect picture;
    std::vector<uint16_t> column;  // picture.w entries, each below sourceWidth
    std::vector<uint16_t> row;     // picture.h entries, each below sourceHeight

    bool fits(int w, int h, int sw, int sh) const {
        return windowWidth == w && windowHeight == h && sourceWidth == sw && sourceHeight == sh;
    }
};

inline ScaleTables scaleTables(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight) {
    ScaleTables t;
    t.windowWidth = windowWidth;
    t.windowHeight = windowHeight;
    t.sourceWidth = sourceWidth;
    t.sourceHeight = sourceHeight;
    t.picture = pictureRect(windowWidth, windowHeight);
    t.column.resize(static_cast<size_t>(t.picture.w));
    for (int x = 0; x < t.picture.w; ++x) t.column[x] = static_cast<uint16_t>(sourceIndex(x, t.picture.w, sourceWidth));
    t.row.resize(static_cast<size_t>(t.picture.h));
    for (int y = 0; y < t.picture.h; ++y) t.row[y] = static_cast<uint16_t>(sourceIndex(y, t.picture.h, sourceHeight));
    return t;
}

// The smallest rectangle of a width x height picture of indices outside
// which a and b are the same; empty (w = h = 0) when they are the same.
inline Rect changedArea(const uint8_t* a, const uint8_t* b, int width, int height) {
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* ra = a + static_cast<ptrdiff_t>(y) * width;
        const uint8_t* rb = b + static_cast<ptrdiff_t>(y) * width;
        if (std::memcmp(ra, rb, static_cast<size_t>(width)) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int x = 0;
        while (ra[x] == rb[x]) ++x;
        if (x < left) left = x;
        x = width - 1;
        while (ra[x] == rb[x]) --x;
        if (x > right) right = x;
    }
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The window pixels that show the source pixels of `area` (all of them
// and no others: the tables only ever grow along a row or a column).
inline Rect windowArea(const ScaleTables& t, const Rect& area) {
    auto span = [](const std::vector<uint16_t>& table, int origin, int first, int length, int& from, int& count) {
        int d = 0;
        const int n = static_cast<int>(table.size());
        while (d < n && table[d] < first) ++d;
        int e = d;
        while (e < n && table[e] < first + length) ++e;
        from = origin + d;
        count = e - d;
    };
    Rect r;
    span(t.column, t.picture.x, area.x, area.w, r.x, r.w);
    span(t.row, t.picture.y, area.y, area.h, r.y, r.h);
    if (r.w <= 0 || r.h <= 0) return {};
    return r;
}

// The part `area` (window pixels) of the window: the picture of palette
// indices `source` (t.sourceWidth x t.sourceHeight, rows top down) drawn
// through `colours` into a buffer of 32-bit pixels of t.windowWidth x
// t.windowHeight with `pitch` bytes a row, the letterbox `black`. Nothing
// outside the area is written. Within it, a window row that shows the same
// source row as the one above it is a copy of that row.
inline void drawScaled(const uint8_t* source, const uint32_t* colours, uint32_t black, const ScaleTables& t,
                       uint8_t* pixels, ptrdiff_t pitch, const Rect& area) {
    const Rect& r = t.picture;
    const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.w, t.windowWidth);
    const int y0 = std::max(area.y, 0), y1 = std::min(area.y + area.h, t.windowHeight);
    if (x0 >= x1 || y0 >= y1) return;
    // The columns of the area on the picture, and the bars either side.
    const int p0 = std::clamp(x0, r.x, r.x + r.w), p1 = std::clamp(x1, r.x, r.x + r.w);
    std::vector<uint32_t> line(static_cast<size_t>(t.sourceWidth));
    const uint32_t* previousRow = nullptr;
    int previousSource = -1;
    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        if (y < r.y || y >= r.y + r.h) {
            for (int x = x0; x < x1; ++x) out[x] = black;
            continue;
        }
        const int sy = t.row[y - r.y];
        if (sy == previousSource) {
            std::memcpy(out + x0, previousRow + x0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
            continue;
        }
        for (int x = x0; x < p0; ++x) out[x] = black;
        if (p0 < p1) {
            const uint8_t* in = source + static_cast<ptrdiff_t>(sy) * t.sourceWidth;
            const int s0 = t.column[p0 - r.x], s1 = t.column[p1 - 1 - r.x];
            for (int x = s0; x <= s1; ++x) line[x] = colours[in[x]];
            for (int x = p0; x < p1; ++x) out[x] = line[t.column[x - r.x]];
        }
        for (int x = p1; x < x1; ++x) out[x] = black;
        previousSource = sy;
        previousRow = out;
    }
}

inline void drawScaled(const uint8_t* source, const uint32_t* colours, uint32_t black, const ScaleTables& t,
                       uint8_t* pixels, ptrdiff_t pitch) {
    drawScaled(source, colours, black, t, pixels, pitch, {0, 0, t.windowWidth, t.windowHeight});
}

// The mouse driver's range: 640 x 200, whatever the video mode.
inline constexpr int mouseRangeX = 640;
inline constexpr int mouseRangeY = 200;

struct MousePosition {
    int x = 0, y = 0;
    bool operator==(const MousePosition&) const = default;
};

// A pointer position in window pixels mapped onto the driver's range over
// the picture; positions over the letterbox or outside the window clamp to
// the nearest edge of the range.
inline MousePosition mouseFromWindow(int wx, int wy, const Rect& picture) {
    if (picture.w <= 0 || picture.h <= 0) return {};
    auto map = [](int v, int origin, int length, int range) {
        int64_t d = int64_t{v} - origin;
        if (d < 0) return 0;
        if (d >= length) return range - 1;
        return static_cast<int>(d * range / length);
    };
    return {map(wx, picture.x, picture.w, mouseRangeX), map(wy, picture.y, picture.h, mouseRangeY)};
}

// Mouse driver button bits.
inline constexpr uint16_t leftButtonBit = 1;
inline constexpr uint16_t rightButtonBit = 2;
inline constexpr uint16_t middleButtonBit = 4;

}  // namespace native

// Where the 320 x 200 picture sits in a window, how it is scaled into it,
// and how a pointer position in the window becomes a mouse driver position.
// Pure arithmetic, shared by the window, its tests and benchmarks.
#pragma once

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

// The picture of palette indices `source` (t.sourceWidth x t.sourceHeight,
// rows top down) drawn through `colours` into a buffer of 32-bit pixels of
// t.windowWidth x t.windowHeight with `pitch` bytes a row, the letterbox
// `black`. A window row that shows the same source row as the one above it
// is a copy of that row.
inline void drawScaled(const uint8_t* source, const uint32_t* colours, uint32_t black, const ScaleTables& t,
                       uint8_t* pixels, ptrdiff_t pitch) {
    const Rect& r = t.picture;
    std::vector<uint32_t> line(static_cast<size_t>(t.sourceWidth));
    const uint32_t* previousRow = nullptr;
    int previousSource = -1;
    for (int y = 0; y < t.windowHeight; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        if (y < r.y || y >= r.y + r.h) {
            for (int x = 0; x < t.windowWidth; ++x) out[x] = black;
            continue;
        }
        const int sy = t.row[y - r.y];
        if (sy == previousSource) {
            std::memcpy(out, previousRow, static_cast<size_t>(t.windowWidth) * sizeof(uint32_t));
            continue;
        }
        const uint8_t* in = source + static_cast<ptrdiff_t>(sy) * t.sourceWidth;
        for (int x = 0; x < t.sourceWidth; ++x) line[x] = colours[in[x]];
        for (int x = 0; x < r.x; ++x) out[x] = black;
        uint32_t* span = out + r.x;
        for (int x = 0; x < r.w; ++x) span[x] = line[t.column[x]];
        for (int x = r.x + r.w; x < t.windowWidth; ++x) out[x] = black;
        previousSource = sy;
        previousRow = out;
    }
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

// Where the picture (320 x 200, or the text screen's 720 x 400) sits in a
// window, and the inside view beside it; how each is scaled into it; and
// how a pointer position in the window becomes a mouse driver position.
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

// pictureRect within a part of a window.
inline Rect pictureRectIn(const Rect& part) {
    Rect r = pictureRect(part.w, part.h);
    r.x += part.x;
    r.y += part.y;
    return r;
}

// The inside view's picture (inside/inside.h), shown at 1/step of its size
// beside the PC's picture: 1:1 where it fits.
inline constexpr int insideWidth = 640;
inline constexpr int insideHeight = 1024;
inline constexpr int mostInsideStep = 8;

// The smallest step at which the inside picture fits into
// availableWidth x availableHeight, the largest there is where none does.
inline int insideStepFor(int availableWidth, int availableHeight) {
    for (int step = 1; step < mostInsideStep; ++step)
        if (insideWidth / step <= availableWidth && insideHeight / step <= availableHeight) return step;
    return mostInsideStep;
}

// The parts of a window of w x h: the picture's, where it is placed as in a
// window of its own, and with the inside view shown (step > 0) the view's,
// at the window's top right; the rest of the window is black. The picture's
// part is the window left of the view, at most partHeight high (0: the
// window's height), so that the picture keeps its size and place when the
// window grows to make room for the view.
struct WindowLayout {
    Rect part;     // the picture's part of the window
    Rect inside;   // the inside picture's window pixels; empty when it is hidden
    int step = 0;  // the inside picture at 1/step; 0: hidden
    bool operator==(const WindowLayout&) const = default;
};

inline WindowLayout windowLayout(int w, int h, int step, int partHeight = 0) {
    if (step <= 0) return {{0, 0, w, h}, {}, 0};
    const int iw = insideWidth / step, ih = insideHeight / step;
    const int x = std::max(w - iw, 0);
    return {{0, 0, x, partHeight > 0 ? std::min(h, partHeight) : h}, {x, 0, iw, ih}, step};
}

// Nearest-neighbour scaling: the source column (or row) that destination
// column (or row) d of a span of length destLength shows, the one under
// the middle of d, as a renderer samples a texture: floor((d + 1/2) *
// sourceLength / destLength).
inline int sourceIndex(int d, int destLength, int sourceLength) {
    return static_cast<int>((2 * int64_t{d} + 1) * sourceLength / (2 * int64_t{destLength}));
}

// Nearest-neighbour scaling of a sourceWidth x sourceHeight picture into a
// window, worked out once for each window size, for the part of the window
// that is drawn (`view`, all of it or, for a window larger than the screen,
// the part the screen can show): the picture rectangle, for each column and
// row of the picture inside the view the source column and row it shows,
// and the other way round, for each source column and row the first window
// column and row inside the view that shows it. Nothing is longer than the
// view's sides and the source's.
struct ScaleTables {
    int windowWidth = 0, windowHeight = 0;
    int sourceWidth = 0, sourceHeight = 0;
    Rect view;     // window pixels drawn; a buffer of this size holds them
    Rect part;     // the part of the window the picture is placed in
    Rect picture;  // window pixels of the picture
    Rect shown;    // window pixels of the picture inside the view
    std::vector<uint16_t> column;  // shown.w entries, each below sourceWidth
    std::vector<uint16_t> row;     // shown.h entries, each below sourceHeight
    // Source column s shows in window columns firstColumn[s] up to
    // firstColumn[s + 1] of the view (none when they are equal, as when the
    // window is narrower than the source or s lies outside the view);
    // sourceWidth + 1 entries. Likewise rows.
    std::vector<int> firstColumn;
    std::vector<int> firstRow;

    bool fits(int w, int h, const Rect& v, int sw, int sh, const Rect& p) const {
        return windowWidth == w && windowHeight == h && view == v && sourceWidth == sw && sourceHeight == sh &&
               part == p;
    }
    bool fits(int w, int h, const Rect& v, int sw, int sh) const { return fits(w, h, v, sw, sh, Rect{0, 0, w, h}); }
    bool fits(int w, int h, int sw, int sh) const { return fits(w, h, Rect{0, 0, w, h}, sw, sh); }
};

// The intersection of two rectangles; empty (w = h = 0) when they do not meet.
inline Rect intersection(const Rect& a, const Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = static_cast<int>(std::min(int64_t{a.x} + a.w, int64_t{b.x} + b.w));
    const int y1 = static_cast<int>(std::min(int64_t{a.y} + a.h, int64_t{b.y} + b.h));
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The tables for a picture shown in the window pixels `picture` (of any
// shape), within `part`. `view` must lie inside the window.
inline ScaleTables scaleTablesFor(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight, const Rect& view,
                                  const Rect& part, const Rect& picture) {
    ScaleTables t;
    t.windowWidth = windowWidth;
    t.windowHeight = windowHeight;
    t.sourceWidth = sourceWidth;
    t.sourceHeight = sourceHeight;
    t.view = view;
    t.part = part;
    t.picture = picture;
    t.shown = intersection(t.picture, view);
    // The tables never fall along a row or a column, so the window columns
    // that show one source column are adjacent.
    auto make = [](int origin, int length, int from, int count, int sourceLength, std::vector<uint16_t>& forward,
                   std::vector<int>& first) {
        forward.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            forward[i] = static_cast<uint16_t>(sourceIndex(from - origin + i, length, sourceLength));
        first.resize(static_cast<size_t>(sourceLength) + 1);
        int i = 0;
        for (int s = 0; s <= sourceLength; ++s) {
            while (i < count && forward[i] < s) ++i;
            first[s] = from + i;
        }
    };
    make(t.picture.x, t.picture.w, t.shown.x, t.shown.w, sourceWidth, t.column, t.firstColumn);
    make(t.picture.y, t.picture.h, t.shown.y, t.shown.h, sourceHeight, t.row, t.firstRow);
    return t;
}

// The tables for the picture placed in `part` of the window (4:3,
// letterboxed) as pictureRectIn places it.
inline ScaleTables scaleTables(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight, const Rect& view,
                               const Rect& part) {
    return scaleTablesFor(windowWidth, windowHeight, sourceWidth, sourceHeight, view, part, pictureRectIn(part));
}

// The tables for the picture placed in all of the window.
inline ScaleTables scaleTables(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight, const Rect& view) {
    return scaleTables(windowWidth, windowHeight, sourceWidth, sourceHeight, view, Rect{0, 0, windowWidth, windowHeight});
}

// The tables for all of the window.
inline ScaleTables scaleTables(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight) {
    return scaleTables(windowWidth, windowHeight, sourceWidth, sourceHeight, Rect{0, 0, windowWidth, windowHeight});
}

// The first index in [from, to) at which a and b differ, or `to`; eight
// bytes at a time over the equal stretches.
inline int firstDifference(const uint8_t* a, const uint8_t* b, int from, int to) {
    int i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        if (wa != wb) break;
    }
    while (i < to && a[i] == b[i]) ++i;
    return i;
}

// The last index in [from, to) at which a and b differ, or from - 1.
inline int lastDifference(const uint8_t* a, const uint8_t* b, int from, int to) {
    int i = to;
    for (; i - 8 >= from; i -= 8) {
        uint64_t wa, wb;
        std::memcpy(&wa, a + i - 8, 8);
        std::memcpy(&wb, b + i - 8, 8);
        if (wa != wb) break;
    }
    while (i > from && a[i - 1] == b[i - 1]) --i;
    return i - 1;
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
        // Only what lies outside the columns found so far can widen them.
        left = firstDifference(ra, rb, 0, left);
        right = std::max(right, lastDifference(ra, rb, right + 1, width));
    }
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The window pixels inside the view that show the source pixels of
// `area`: all of them and no others.
inline Rect windowArea(const ScaleTables& t, const Rect& area) {
    if (area.w <= 0 || area.h <= 0) return {};
    const Rect r{t.firstColumn[area.x], t.firstRow[area.y], t.firstColumn[area.x + area.w] - t.firstColumn[area.x],
                 t.firstRow[area.y + area.h] - t.firstRow[area.y]};
    if (r.w <= 0 || r.h <= 0) return {};
    return r;
}

// Rectangles made into a few boxes that hold them all, for a present to put
// as few requests as it can without putting much that did not change: each
// joins the box it adds the least to, or begins one of its own where that
// would add more than `slack` pixels (and there are fewer than `most`).
inline std::vector<Rect> boxesAround(const std::vector<Rect>& rects, size_t most = 8, int64_t slack = 4096) {
    std::vector<Rect> boxes;
    auto size = [](const Rect& r) { return int64_t{r.w} * r.h; };
    auto around = [](const Rect& a, const Rect& b) {
        const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
        const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
        return Rect{x0, y0, x1 - x0, y1 - y0};
    };
    for (const Rect& r : rects) {
        if (r.w <= 0 || r.h <= 0) continue;
        size_t best = boxes.size();
        int64_t added = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int64_t more = size(around(boxes[i], r)) - size(boxes[i]);
            if (best == boxes.size() || more < added) {
                best = i;
                added = more;
            }
        }
        if (best < boxes.size() && (added - size(r) <= slack || boxes.size() >= most)) boxes[best] = around(boxes[best], r);
        else boxes.push_back(r);
    }
    return boxes;
}

// The window pixels of `area` of an RGB picture (`source`, t.sourceWidth
// wide), written into the buffer of the view's pixels as drawScaled's
// buffer holds them, each the pixel value pixelOf gives its source pixel's
// colour.
template <typename Pixel, typename Source, typename PixelOf>
void drawArea(const Source* source, const ScaleTables& t, uint8_t* pixels, ptrdiff_t pitch, const Rect& area,
              PixelOf pixelOf) {
    const Rect& v = t.view;
    const Rect w = windowArea(t, area);
    for (int y = w.y; y < w.y + w.h; ++y) {
        const Source* in = source + static_cast<ptrdiff_t>(t.row[y - t.shown.y]) * t.sourceWidth;
        auto* out = reinterpret_cast<Pixel*>(pixels + (y - v.y) * pitch) - v.x;
        for (int x = w.x; x < w.x + w.w; ++x) out[x] = static_cast<Pixel>(pixelOf(in[t.column[x - t.shown.x]]));
    }
}

// The picture of palette indices `source` (t.sourceWidth x t.sourceHeight,
// rows top down) drawn through `colours` into a buffer of the view's
// pixels (t.view.w x t.view.h, `pitch` bytes a row, its first pixel the
// view's top left one), the letterbox `black`. Pixel is the buffer's pixel
// type: uint8_t, uint16_t or uint32_t, the colours cut to it. A row that
// shows the same source row as the one above it is a copy of that row.
template <typename Pixel = uint32_t>
void drawScaled(const uint8_t* source, const uint32_t* colours, uint32_t black, const ScaleTables& t,
                uint8_t* pixels, ptrdiff_t pitch) {
    const Rect& v = t.view;
    const Rect& r = t.shown;
    const Pixel blackPixel = static_cast<Pixel>(black);
    // The shown columns' place in the buffer.
    const int left = r.w > 0 ? r.x - v.x : v.w, right = r.w > 0 ? r.x + r.w - v.x : v.w;
    std::vector<Pixel> line(static_cast<size_t>(t.sourceWidth));
    const Pixel* previousRow = nullptr;
    int previousSource = -1;
    for (int by = 0; by < v.h; ++by) {
        auto* out = reinterpret_cast<Pixel*>(pixels + by * pitch);
        const int y = v.y + by;
        if (y < r.y || y >= r.y + r.h) {
            for (int x = 0; x < v.w; ++x) out[x] = blackPixel;
            continue;
        }
        const int sy = t.row[y - r.y];
        if (sy == previousSource) {
            std::memcpy(out, previousRow, static_cast<size_t>(v.w) * sizeof(Pixel));
            continue;
        }
        const uint8_t* in = source + static_cast<ptrdiff_t>(sy) * t.sourceWidth;
        for (int x = 0; x < t.sourceWidth; ++x) line[x] = static_cast<Pixel>(colours[in[x]]);
        for (int x = 0; x < left; ++x) out[x] = blackPixel;
        Pixel* span = out + left;
        for (int x = 0; x < r.w; ++x) span[x] = line[t.column[x]];
        for (int x = right; x < v.w; ++x) out[x] = blackPixel;
        previousSource = sy;
        previousRow = out;
    }
}

// A buffer that holds drawScaled's drawing of `before` made to hold that of
// `source`, where the two pictures differ only within `changed` (source
// pixels, as changedArea gives it): only the pixels of the source pixels
// that differ are written, so the cost follows the change, not the
// window's size.
template <typename Pixel = uint32_t>
void drawChanged(const uint8_t* source, const uint8_t* before, const uint32_t* colours, const ScaleTables& t,
                 uint8_t* pixels, ptrdiff_t pitch, const Rect& changed) {
    const Rect& v = t.view;
    for (int sy = changed.y; sy < changed.y + changed.h; ++sy) {
        const int y0 = t.firstRow[sy] - v.y, y1 = t.firstRow[sy + 1] - v.y;
        if (y0 == y1) continue;
        const uint8_t* in = source + static_cast<ptrdiff_t>(sy) * t.sourceWidth;
        const uint8_t* old = before + static_cast<ptrdiff_t>(sy) * t.sourceWidth;
        const int end = changed.x + changed.w;
        for (int sx = firstDifference(in, old, changed.x, end); sx < end;
             sx = firstDifference(in, old, sx + 1, end)) {
            const Pixel colour = static_cast<Pixel>(colours[in[sx]]);
            const int x0 = t.firstColumn[sx] - v.x, x1 = t.firstColumn[sx + 1] - v.x;
            for (int y = y0; y < y1; ++y) {
                auto* out = reinterpret_cast<Pixel*>(pixels + y * pitch);
                for (int x = x0; x < x1; ++x) out[x] = colour;
            }
        }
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

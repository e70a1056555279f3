// Where the 320 x 200 picture sits in a window, and how a pointer position
// in the window becomes a mouse driver position. Pure arithmetic, shared by
// the window and its tests.
#pragma once

#include <cstdint>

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

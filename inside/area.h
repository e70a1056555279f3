// A rectangle of a picture, for drawing only part of one again: the inside
// picture and its memory pictures draw within such a clip, so that a
// picture kept from frame to frame (live_picture.h) is drawn again where it
// changed, by the same steps that draw it whole.
#pragma once

#include <algorithm>

#include "platform/emu/emu.h"

namespace inside {

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Area&) const = default;
    bool empty() const { return w <= 0 || h <= 0; }
};

// Where two areas meet; empty (0 x 0) when they do not.
inline Area meet(const Area& a, const Area& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

inline Area wholeOf(const emu::RgbImage& image) { return {0, 0, image.width, image.height}; }

// The pixels of `area` within `clip` set to `colour`.
inline void fillArea(emu::RgbImage& image, const Area& area, const Area& clip, emu::Rgb colour) {
    const Area a = meet(meet(area, clip), wholeOf(image));
    for (int y = a.y; y < a.y + a.h; ++y) std::fill_n(&image.at(a.x, y), a.w, colour);
}

}  // namespace inside

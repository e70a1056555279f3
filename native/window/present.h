// How the window gets its picture: a present path draws the emulated PC's
// picture (320 x 200, or the text screen's 720 x 400) into its part of the
// window at 4:3, scaled by nearest neighbour, with a black letterbox; and
// beside it, when shown, the inside view's picture (640 x 1024, RGB) at its
// place, 1:1 or scaled down.
#pragma once

#include <vector>

#include "native/window/geometry.h"
#include "platform/emu/emu.h"

namespace native {

// The inside view as a present draws it.
struct InsideOnScreen {
    const emu::RgbImage* picture = nullptr;  // null: the view is hidden
    Rect place;                              // the window pixels it takes
    bool whole = true;                       // all of it drawn anew
    std::vector<Rect> changed;               // otherwise: its pixels that changed since the last show
};

class Present {
public:
    virtual ~Present() = default;

    // Shows `picture` in `part` of the window, and the inside view. With
    // `whole` all of the window is drawn anew; otherwise the window shows
    // `before` and the two pictures differ only within `changed` (source
    // pixels, as changedArea gives it; empty when they are the same). True
    // when the window shows them; false when it could not be drawn now
    // (the window is then drawn whole next time).
    virtual bool show(const emu::Picture& picture, const emu::Picture& before, bool whole, const Rect& changed,
                      const Rect& part, const InsideOnScreen& inside) = 0;
};

}  // namespace native

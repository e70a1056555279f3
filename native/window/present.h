// How the window gets its picture: a present path draws the emulated PC's
// picture (320 x 200, or the text screen's 720 x 400) into the window at
// 4:3, scaled by nearest neighbour, with a black letterbox.
#pragma once

#include "native/window/geometry.h"
#include "platform/emu/emu.h"

namespace native {

class Present {
public:
    virtual ~Present() = default;

    // Shows `picture`. With `whole` all of the window is drawn anew;
    // otherwise the window shows `before` and the two pictures differ only
    // within `changed` (source pixels, as changedArea gives it). True when
    // the window shows the picture; false when it could not be drawn now
    // (the window is then drawn whole next time).
    virtual bool show(const emu::Picture& picture, const emu::Picture& before, bool whole, const Rect& changed) = 0;
};

}  // namespace native

// The inside view as the window keeps it (inside/inside.h): which form of
// video memory it shows, if any; the account of the frame on its way
// (inside/frame_watch.h), for which the machine logs only while the view is
// shown; and its picture, kept up to date where it changed
// (inside/live_picture.h).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "inside/frame_watch.h"
#include "inside/live_picture.h"
#include "native/window/geometry.h"
#include "platform/emu/emu.h"

namespace native {

class InsideView {
public:
    bool shown() const { return shown_; }
    inside::MemoryForm form() const { return form_; }
    // "the logical screen" or "plane by plane", as the picture's heading says.
    const char* formName() const;

    // F12: hidden, the logical screen, plane by plane, hidden again. Shown,
    // the machine logs from now on and the account of frame `frame` begins
    // here; hidden, it logs no more.
    void cycle(emu::Machine& m, int frame);
    // The picture of the frame as it stands (a frame done, or where the PC
    // stopped), drawn again where it changed.
    void draw(const emu::Machine& m);
    // Frame `frame` begins: the account of the last one is closed and the
    // log cleared.
    void begin(emu::Machine& m, int frame);

    const emu::RgbImage& picture() const { return live_->picture(); }
    // What the last draw changed, in the picture's pixels, and whether it
    // drew all of it.
    std::vector<Rect> changed() const;
    bool drawnWhole() const { return live_->drawnWhole(); }

private:
    bool shown_ = false;
    inside::MemoryForm form_ = inside::MemoryForm::Screen;
    std::optional<inside::FrameWatch> watch_;
    std::unique_ptr<inside::LivePicture> live_;  // only while shown: it holds a copy of video memory
};

}  // namespace native

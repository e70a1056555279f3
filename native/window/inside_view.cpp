/*
 * Steps the view through its three states and redraws its picture from the frame's account. watch_
 * and live_ exist exactly while shown_ is true: begin() and draw() test it themselves, but
 * changed() must be called only while the view is shown.
 */
#include "native/window/inside_view.h"

namespace native {

const char* InsideView::formName() const {
    return form_ == inside::MemoryForm::Screen ? "the logical screen" : "plane by plane";
}

void InsideView::cycle(emu::Machine& m, int frame) {
    if (!shown_) {
        shown_ = true;
        form_ = inside::MemoryForm::Screen;
        m.logging = true;
        m.clearLog();
        watch_.emplace(m, frame);
        live_ = std::make_unique<inside::LivePicture>();
    } else if (form_ == inside::MemoryForm::Screen) {
        // Only the form changes: the watch, the picture and the machine's logging carry on, so the
        // frame's account is not begun again.
        form_ = inside::MemoryForm::Planes;
    } else {
        shown_ = false;
        m.logging = false;
        m.clearLog();
        watch_.reset();
        live_.reset();
    }
}

void InsideView::draw(const emu::Machine& m) {
    if (shown_) live_->update(m, form_, watch_->moment(m));
}

void InsideView::begin(emu::Machine& m, int frame) {
    if (!shown_) return;
    watch_->begin(m, frame);
    m.clearLog();
}

std::vector<Rect> InsideView::changed() const {
    std::vector<Rect> areas;
    for (const inside::Area& a : live_->changed()) areas.push_back({a.x, a.y, a.w, a.h});
    return areas;
}

}  // namespace native

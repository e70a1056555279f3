/*
 * Key presses set one pending stop, and stopsAt tests the places it is given against it. Reaching
 * it clears the request and marks the PC stopped, so while stopped nothing is pending or owed.
 * Speed is independent of this.
 */
#include "native/window/run_control.h"

namespace native {

void RunControl::pause() {
    owed_ = 0;
    if (stopped_) {
        stopped_ = false;
        next_ = Stop::None;
    } else {
        next_ = Stop::Frame;
    }
}

void RunControl::step(Stop to) {
    // Another kind of step replaces the pending one and drops what it owed.
    if (!stopped_ && next_ == to) {
        ++owed_;
        return;
    }
    stopped_ = false;
    next_ = to;
    owed_ = 0;
}

bool RunControl::slower() {
    if (slowdown_ >= slowest) return false;
    slowdown_ *= 2;
    return true;
}

bool RunControl::faster() {
    if (slowdown_ <= 1) return false;
    slowdown_ /= 2;
    return true;
}

bool RunControl::stopsAt(Place place) {
    bool stops = false;
    switch (place) {
    case Place::Poll: stops = next_ == Stop::Frame; break;
    case Place::WaitRetrace: stops = next_ != Stop::None; break;
    case Place::Line: stops = next_ == Stop::Line; break;
    case Place::Access: stops = next_ == Stop::Access; break;
    }
    // next_ stays set here: three presses of one step while running leave owed_ at 2, so two
    // matching places pass and the third stops.
    if (stops && owed_ > 0) {
        --owed_;
        return false;
    }
    if (stops) {
        stopped_ = true;
        next_ = Stop::None;
    }
    return stops;
}

std::string RunControl::title(int frame, int lines) const {
    std::string title = "zol3d";
    const char* separator = " - ";
    if (stopped_) {
        title += separator + (lines < 0 ? "paused after frame " + std::to_string(frame)
                                        : "paused in frame " + std::to_string(frame) + " after " +
                                              std::to_string(lines) + (lines == 1 ? " line" : " lines"));
        separator = ", ";
    }
    // The parentheses make a std::string first; two char pointers cannot be added.
    if (slowdown_ > 1) title += separator + ("1/" + std::to_string(slowdown_) + " speed");
    return title;
}

}  // namespace native

#include "native/window/pointer.h"

#include <algorithm>

#include "native/window/geometry.h"

namespace native {

namespace {

uint16_t buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return leftButtonBit;
    case SDL_BUTTON_RIGHT: return rightButtonBit;
    case SDL_BUTTON_MIDDLE: return middleButtonBit;
    default: return 0;
    }
}

// The window pixel that gives the mouse driver's position p (of `range`)
// along a span of the picture from `origin`, `length` long: the first that
// maps to p, as mouseFromWindow maps.
int windowPlaceOf(int p, int origin, int length, int range) {
    int d = static_cast<int>((int64_t{p} * length + range - 1) / range);
    while (d > 0 && int64_t{d - 1} * range / length >= p) --d;
    return origin + std::min(d, length - 1);
}

}  // namespace

void Pointer::windowResized(SDL_Window* window, const Rect& picture, const emu::Machine& m) {
    if (!kept_.on || kept_.warped) return;
    if (SDL_GetMouseFocus() != window) {
        kept_.on = false;
        return;
    }
    kept_.x = windowPlaceOf(m.mouseX, picture.x, picture.w, mouseRangeX);
    kept_.y = windowPlaceOf(m.mouseY, picture.y, picture.h, mouseRangeY);
    kept_.warped = true;
    SDL_WarpMouseInWindow(window, kept_.x, kept_.y);
}

void Pointer::motion(const SDL_MouseMotionEvent& e) {
    if (kept_.on) {
        // Only the move to where the pointer was put ends the wait.
        if (kept_.warped && e.x == kept_.x && e.y == kept_.y) kept_.on = false;
        return;
    }
    x_ = e.x;
    y_ = e.y;
    moved_ = true;
}

void Pointer::press(const SDL_MouseButtonEvent& e) {
    if (e.type == SDL_MOUSEBUTTONDOWN) buttons_ = static_cast<uint16_t>(buttons_ | buttonBit(e.button));
    else buttons_ = static_cast<uint16_t>(buttons_ & ~buttonBit(e.button));
}

void Pointer::button(const SDL_MouseButtonEvent& e, emu::Machine& m) {
    if (kept_.on) {
        // The button, at the driver's position as it is.
        press(e);
        m.setMouse(m.mouseX, m.mouseY, buttons_);
        return;
    }
    x_ = e.x;
    y_ = e.y;
    press(e);
    moved_ = true;
}

void Pointer::endOfEvents(const Rect& picture, emu::Machine& m) {
    if (kept_.on && --kept_.framesLeft <= 0) kept_.on = false;
    if (!moved_) return;
    moved_ = false;
    const MousePosition pointer = mouseFromWindow(x_, y_, picture);
    m.setMouse(pointer.x, pointer.y, buttons_);
    // The host's pointer is hidden over the picture and shown over the bars.
    const bool over = x_ >= picture.x && x_ < picture.x + picture.w && y_ >= picture.y && y_ < picture.y + picture.h;
    const int wanted = over ? SDL_DISABLE : SDL_ENABLE;
    if (SDL_ShowCursor(SDL_QUERY) != wanted) SDL_ShowCursor(wanted);
}

}  // namespace native

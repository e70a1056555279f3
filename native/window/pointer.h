// The host's pointer as the emulated PC's mouse: its place in the picture
// and its buttons to the mouse driver, once a frame, and the host's pointer
// hidden over the picture (the program draws none of its own, as on DOS).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "native/window/geometry.h"
#include "platform/emu/emu.h"

namespace native {

class Pointer {
public:
    // After Alt+Enter SDL puts the host's pointer at the same place of the
    // window, which is another place of the picture: the program would see
    // the mouse move. Until the window has its new size and the pointer is
    // put where the mouse driver's position is in the new picture, the
    // pointer's moves are not the mouse's.
    void keepPlace() { kept_ = Kept{true, false, 0, 0, 35}; }
    // The window has its new size, the picture its new place: the pointer,
    // if it is over the window, goes where the driver's position is.
    void windowResized(SDL_Window* window, const Rect& picture, const emu::Machine& m);

    void motion(const SDL_MouseMotionEvent& e);
    void button(const SDL_MouseButtonEvent& e, emu::Machine& m);
    // The frame's events are all in: of the pointer's moves only the last
    // place counts, given to the driver once, as a place over `picture`.
    void endOfEvents(const Rect& picture, emu::Machine& m);

private:
    struct Kept {
        bool on = false;
        bool warped = false;
        int x = 0, y = 0;    // where the pointer was put, in the window
        int framesLeft = 0;  // a bound on the wait, should the window never change
    };

    void press(const SDL_MouseButtonEvent& e);

    uint16_t buttons_ = 0;
    Kept kept_;
    bool moved_ = false;  // this frame: the pointer moved or a button changed
    int x_ = 0, y_ = 0;   // the pointer's last place in the window this frame
};

}  // namespace native

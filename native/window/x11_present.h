// zol3d's own ways with an X server, beside SDL's: the picture handed to
// the server in a shared-memory image (MIT-SHM), and the window destroyed
// by another client taken as the window closed.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "native/window/present.h"

struct _XDisplay;


namespace native {

// The window's picture in a shared-memory image of zol3d's own, put without
// the round trip with which SDL ends each present, and of it only the
// pixels over the source pixels that changed drawn and put. It draws on
// every visual an X server offers in 8, 16 or 32 bits a pixel: true and
// direct colour of any depth (15, 16, 24, 30 bits), and a colour map
// (8-bit pseudo colour, grey scales) through colours allocated in the
// default colour map. The image is never larger than the screen: of a
// larger window, only the part the screen can show is drawn.
class X11Present : public Present {
public:
    // The shared image for the window. Null, with the reason in `why`, where
    // the window is no X window, the display has no MIT-SHM, the server
    // cannot attach our memory (a remote display) or its pixels are of a
    // size zol3d does not draw (1-bit, 24-bit packed).
    static std::unique_ptr<X11Present> open(SDL_Window* window, std::string& why);
    ~X11Present() override;

    bool show(const emu::Picture& picture, const emu::Picture& before, bool whole, const Rect& changed,
              const Rect& part, const InsideOnScreen& inside) override;

    struct State;

private:
    explicit X11Present(std::unique_ptr<State> state);
    Rect drawInside(const emu::RgbImage& inside, const Rect& area);
    void put(const Rect& area, bool last);
    std::unique_ptr<State> state_;
};

// Whether another X client has destroyed the window (xdotool windowclose):
// its DestroyNotify came through SDL's queue, or a request about it failed.
// X errors about the window no longer end the process (Xlib's default
// handler ends it with status 1); other errors go where they went before.
// Watches nothing where the window is no X window.
class X11WindowWatch {
    using Display = _XDisplay;

public:
    // Once the window is settled (a renderer may make it anew).
    void watch(SDL_Window* window);
    // Whether `e` (an SDL_SYSWMEVENT) says the window is destroyed.
    bool destroyedBy(const SDL_Event& e) const;
    // Whether a request about the window found it gone.
    bool destroyed() const;
    // After SDL has destroyed the window: waits for the server's answers to
    // SDL's last requests about it, while the errors of a window already
    // gone still come here (SDL puts Xlib's default handler back before it
    // closes the connection).
    void settle() const;

private:
    Display* display_ = nullptr;
};

}  // namespace native

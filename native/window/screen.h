// The window as the emulated PC's screen: the SDL window, the present that
// draws the picture into it (zol3d's own on X where it can, x11_present.h;
// SDL's renderer otherwise, sdl_present.h), what it shows, and full screen
// and back. docs/window.md tells how.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "native/window/present.h"
#include "native/window/window_options.h"
#include "platform/emu/emu.h"
#if ZOL_X11_PRESENT
#include "native/window/x11_present.h"
#endif

namespace native {

// SDL's video, with zol3d's signal handlers kept; false, after a message,
// when there is no display to show a window on.
bool startVideo();

class Screen {
public:
    Screen() = default;
    ~Screen() { close(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window as the options say, shown once its present is settled;
    // false, after a message, when it cannot be made or drawn on. While it
    // is open the ending signals are held (native/host/process.h).
    bool open(const WindowOptions& options);
    // Closing it ends the hold: a signal that came meanwhile ends the
    // process here.
    void close();
    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* window() const { return window_; }

    // Alt+Enter: full screen at 4:3 with bars, or back to the window it was.
    void toggleFullScreen();
    // The window needs drawing again as a whole: it was resized, exposed or
    // shown again, or the video mode changed.
    void drawWhole() { needsDrawing_ = true; }

    // Whether another client destroyed the window (as xdotool windowclose
    // does): by the event, or at all so far.
    bool destroyedBy(const SDL_Event& e);
    bool destroyed() const;

    // Draws what of the picture differs from the one shown; false when the
    // window was destroyed meanwhile.
    bool show(const emu::Picture& picture);

private:
    void reportCannotDraw(const std::string& why) const;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Present> present_;  // how the window gets its picture
#if ZOL_X11_PRESENT
    X11WindowWatch watch_;
#endif
    // The picture last shown and the window it was shown in (by its id: SDL
    // numbers windows afresh, where a new one may reuse an old one's
    // address), and whether the window needs drawing again as a whole.
    emu::Picture shown_;
    Uint32 shownIn_ = 0;
    bool needsDrawing_ = true;
    SDL_Rect windowedRect_{};  // the window's place before Alt+Enter made it full screen
};

}  // namespace native

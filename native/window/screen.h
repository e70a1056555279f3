// The window as the emulated PC's screen: the SDL window, the present that
// draws the picture into it (zol3d's own on X where it can, x11_present.h;
// SDL's renderer otherwise, sdl_present.h), what it shows, the inside view
// beside it and the room the window makes for that, full screen and back,
// and the title. docs/window.md tells how.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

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

    // Draws what of the picture (and of the inside view) differs from what
    // the window shows; false when the window was destroyed meanwhile.
    bool show(const emu::Picture& picture);

    // The inside view shown beside the picture: the window grows by its room
    // on the right (the picture keeps its size and place), the view 1:1
    // where the screen has room for it and scaled down by whole steps where
    // it has not. Hidden again: the window as it was before.
    void showInside(bool shown);
    // The inside view's picture (null while it is hidden) and the parts of
    // it that changed since it was last given, or all of it (`whole`).
    void setInside(const emu::RgbImage* picture, const std::vector<Rect>& changed, bool whole);
    // The picture's window pixels, as the window is now.
    Rect pictureArea() const;
    void setTitle(const std::string& title);

private:
    void reportCannotDraw(const std::string& why) const;
    WindowLayout layout() const;
    bool fullScreen() const;
    void growForInside();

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
    // The window's place and size before Alt+Enter made it full screen, or,
    // from a --fullscreen start, those of the window of its scale.
    SDL_Rect windowedRect_{};
    bool insideWhenWindowed_ = false;
    int windowedStep_ = 0;

    // The inside view: the step it is shown at (0: hidden), the height of
    // the picture's part, the window's place and size before it grew for
    // the view; the view's picture, what of it is yet to be drawn, and the
    // layout the window was last drawn in.
    int insideStep_ = 0;
    int partHeight_ = 0;
    SDL_Rect beforeInside_{};
    const emu::RgbImage* inside_ = nullptr;
    std::vector<Rect> insideChanged_;
    bool insideWhole_ = true;
    WindowLayout shownLayout_;
    std::string title_ = "zol3d";
};

}  // namespace native

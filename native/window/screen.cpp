#include "native/window/screen.h"

#include <cstdio>
#include <cstring>

#include "native/host/process.h"
#include "native/window/geometry.h"
#include "native/window/held_output.h"
#include "native/window/sdl_present.h"

namespace native {

namespace {

void reportNoDisplay(const char* what) {
    std::fprintf(stderr,
                 "zol3d: no display: %s: %s\n"
                 "zol3d shows its screen in a window and needs a graphical display "
                 "(for example DISPLAY naming a running X server).\n",
                 what, SDL_GetError());
}

}  // namespace

bool startVideo() {
    // Our handlers, not SDL's (which would turn SIGINT and SIGTERM into a
    // window close and stay installed after the window has gone).
    handleSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL's software renderer draws into the window surface; handing that
    // surface to X directly costs less than a texture of a software GL (the
    // environment variable SDL_FRAMEBUFFER_ACCELERATION still overrides).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // What SDL's video drivers say while it finds none that works (a
    // Wayland library's complaint about XDG_RUNTIME_DIR) is dropped when the
    // message below says the same; otherwise it is passed on.
    HeldStandardError sdlNoise;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        sdlNoise.release(false);
        reportNoDisplay("cannot start SDL's video");
        return false;
    }
    // With no display SDL may fall back on a video driver that shows
    // nothing; that is no display either, unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !SDL_getenv("SDL_VIDEODRIVER") &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("only SDL's \"%s\" video driver is available, which shows nothing", driver);
        sdlNoise.release(false);
        reportNoDisplay("no screen to show a window on");
        SDL_Quit();
        return false;
    }
    sdlNoise.release(true);
    return true;
}

// A display that zol3d cannot draw on: SDL's reason, and where zol3d's own
// X present was not to be had, its reason as well.
void Screen::reportCannotDraw(const std::string& why) const {
    const Uint32 format = SDL_GetWindowPixelFormat(window_);
    std::fprintf(stderr, "zol3d: cannot show the picture on this display: %s%s%s (its pixels: %s)\n", SDL_GetError(),
                 why.empty() ? "" : "; ", why.c_str(),
                 format == SDL_PIXELFORMAT_UNKNOWN ? "a format SDL does not know" : SDL_GetPixelFormatName(format));
}

bool Screen::open(const WindowOptions& options) {
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    int w = options.scale * scaleUnitWidth, h = options.scale * scaleUnitHeight;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    beforeInside_ = {x, y, w, h};
    if (options.inside && !options.fullscreen) {
        // Made with the room for the view at once.
        SDL_Rect usable{0, 0, w + insideWidth, std::max(h, insideHeight)};
        SDL_GetDisplayUsableBounds(0, &usable);
        insideStep_ = insideStepFor(usable.w - w, usable.h);
        partHeight_ = h;
        w += insideWidth / insideStep_;
        h = std::max(h, insideHeight / insideStep_);
    }
    if (options.fullscreen) {
        // Alt+Enter leaves full screen for the window the scale asks for, in
        // the middle of the screen (with the inside view shown, grown for it).
        windowedRect_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h};
        // The desktop's place and size as well, so that the window fills the
        // screen also where no window manager makes it full screen.
        SDL_Rect desktop;
        if (SDL_GetDisplayBounds(0, &desktop) == 0) {
            x = desktop.x;
            y = desktop.y;
            w = desktop.w;
            h = desktop.h;
        }
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (options.inside) insideStep_ = insideStepFor(w / 2, h);
    }
    // Hidden until its present path is settled: a renderer may make it anew.
    window_ = SDL_CreateWindow("zol3d", x, y, w, h, flags | SDL_WINDOW_HIDDEN);
    if (!window_) {
        reportNoDisplay("cannot create the window");
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 4, 3);
    std::string why;
#if ZOL_X11_PRESENT
    present_ = X11Present::open(window_, why);
#endif
    if (!present_) present_ = SdlPresent::open(window_);
    if (!present_) {
        reportCannotDraw(why);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
#if ZOL_X11_PRESENT
    watch_.watch(window_);
#endif
    SDL_ShowWindow(window_);
    holdEndingSignals();  // until the window is closed again
    return true;
}

void Screen::close() {
    if (!window_) return;
    present_.reset();
    SDL_DestroyWindow(window_);
#if ZOL_X11_PRESENT
    watch_.settle();
#endif
    window_ = nullptr;
    releaseEndingSignals();
}

bool Screen::fullScreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

// The desktop's place and size are set as well, as --fullscreen does, for a
// desktop without a window manager. The inside view takes a column of the
// full screen, of at most half its width; back in the window, the view has
// the room it had there, or is given it.
void Screen::toggleFullScreen() {
    if (fullScreen()) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, windowedRect_.w, windowedRect_.h);
        SDL_SetWindowPosition(window_, windowedRect_.x, windowedRect_.y);
        if (insideStep_ > 0 && insideWhenWindowed_) {
            insideStep_ = windowedStep_;
        } else if (insideStep_ > 0) {
            insideStep_ = 0;
            showInside(true);
        } else if (insideWhenWindowed_) {
            SDL_SetWindowSize(window_, beforeInside_.w, beforeInside_.h);
        }
    } else {
        SDL_GetWindowPosition(window_, &windowedRect_.x, &windowedRect_.y);
        SDL_GetWindowSize(window_, &windowedRect_.w, &windowedRect_.h);
        insideWhenWindowed_ = insideStep_ > 0;
        windowedStep_ = insideStep_;
        SDL_Rect desktop;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
            SDL_SetWindowPosition(window_, desktop.x, desktop.y);
            SDL_SetWindowSize(window_, desktop.w, desktop.h);
            if (insideStep_ > 0) insideStep_ = insideStepFor(desktop.w / 2, desktop.h);
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    needsDrawing_ = true;
}

// The window grown to the right and, where it needs to, down, by the room
// of the view at the largest size the screen has room for; moved back onto
// the screen where it would reach past its edge.
void Screen::growForInside() {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    beforeInside_ = {x, y, w, h};
    SDL_Rect usable{x, y, w + insideWidth, std::max(h, insideHeight)};
    SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable);
    insideStep_ = insideStepFor(usable.w - w, usable.h);
    partHeight_ = h;
    const int grownW = w + insideWidth / insideStep_, grownH = std::max(h, insideHeight / insideStep_);
    SDL_SetWindowSize(window_, grownW, grownH);
    const int right = usable.x + usable.w, bottom = usable.y + usable.h;
    if (x + grownW > right || y + grownH > bottom)
        SDL_SetWindowPosition(window_, std::max(usable.x, std::min(x, right - grownW)),
                              std::max(usable.y, std::min(y, bottom - grownH)));
}

void Screen::showInside(bool shown) {
    if (shown == (insideStep_ > 0)) return;
    if (!shown) {
        insideStep_ = 0;
        inside_ = nullptr;
        insideChanged_.clear();
        if (!fullScreen()) {
            SDL_SetWindowSize(window_, beforeInside_.w, beforeInside_.h);
            if (beforeInside_.x != SDL_WINDOWPOS_UNDEFINED)
                SDL_SetWindowPosition(window_, beforeInside_.x, beforeInside_.y);
        }
    } else if (fullScreen()) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        insideStep_ = insideStepFor(w / 2, h);
    } else {
        growForInside();
    }
    insideWhole_ = true;
    needsDrawing_ = true;
}

void Screen::setInside(const emu::RgbImage* picture, const std::vector<Rect>& changed, bool whole) {
    inside_ = insideStep_ > 0 ? picture : nullptr;
    if (whole) insideWhole_ = true;
    else insideChanged_.insert(insideChanged_.end(), changed.begin(), changed.end());
}

WindowLayout Screen::layout() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return windowLayout(w, h, insideStep_, fullScreen() ? 0 : partHeight_);
}

Rect Screen::pictureArea() const { return pictureRectIn(layout().part); }

void Screen::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
}

#if ZOL_X11_PRESENT
bool Screen::destroyedBy(const SDL_Event& e) { return watch_.destroyedBy(e); }
bool Screen::destroyed() const { return watch_.destroyed(); }
#else
bool Screen::destroyedBy(const SDL_Event&) { return false; }
bool Screen::destroyed() const { return false; }
#endif

// Nothing when the picture is the one shown (indices and palette) and the
// inside view has not changed, only the pixels that changed when just some
// indices did, and all of it when the window needs drawing again.
bool Screen::show(const emu::Picture& picture) {
    const WindowLayout now = layout();
    const bool whole = needsDrawing_ || SDL_GetWindowID(window_) != shownIn_ || picture.palette != shown_.palette ||
                       picture.width != shown_.width || picture.height != shown_.height || !(now == shownLayout_);
    Rect changed{0, 0, picture.width, picture.height};
    if (!whole) changed = changedArea(picture.index.data(), shown_.index.data(), picture.width, picture.height);
    const bool insideDue = inside_ && (insideWhole_ || !insideChanged_.empty());
    if (!whole && changed.w == 0 && !insideDue) return true;
    InsideOnScreen inside;
    if (inside_) {
        inside.picture = inside_;
        inside.place = now.inside;
        inside.whole = insideWhole_;
        inside.changed = std::move(insideChanged_);
    }
    insideChanged_.clear();
    const bool showing = present_->show(picture, shown_, whole, changed, now.part, inside);
    if (destroyed()) return false;
    if (!showing) {
        needsDrawing_ = true;
        return true;
    }
    insideWhole_ = false;
    shownLayout_ = now;
    // Outside `changed` the two are the same already.
    if (shown_.width != picture.width || shown_.height != picture.height) shown_.resize(picture.width, picture.height);
    const size_t row = static_cast<size_t>(picture.width);
    std::memcpy(shown_.index.data() + changed.y * row, picture.index.data() + changed.y * row, changed.h * row);
    shown_.palette = picture.palette;
    shownIn_ = SDL_GetWindowID(window_);
    needsDrawing_ = false;
    return true;
}

}  // namespace native

// zol3d: the program on the emulated PC with a real-time display clock, its
// screen in an SDL2 window. Everything runs on the main thread: the window is
// opened and closed from the BIOS mode-set hook, frames are presented and
// events pumped from the vertical-retrace hook.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "native/geometry.h"
#include "native/process.h"
#include "native/window_options.h"
#include "platform/emu/emu.h"

namespace {

// Thrown from a hook when the window cannot be opened.
struct NoWindow {};

native::WindowOptions windowOptions;
SDL_Window* window = nullptr;
uint16_t buttons = 0;
native::MousePosition pointer{native::mouseRangeX / 2, native::mouseRangeY / 2};
bool pointerSeen = false;

void reportNoDisplay(const char* what) {
    std::fprintf(stderr,
                 "zol3d: no display: %s: %s\n"
                 "zol3d shows its screen in a window and needs a graphical display "
                 "(for example DISPLAY naming a running X server).\n",
                 what, SDL_GetError());
}

void openWindow() {
    if (window) return;
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    int w = windowOptions.scale * native::scaleUnitWidth, h = windowOptions.scale * native::scaleUnitHeight;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (windowOptions.fullscreen) {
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
    }
    window = SDL_CreateWindow("zol3d", x, y, w, h, flags);
    if (!window) {
        reportNoDisplay("cannot create the window");
        throw NoWindow{};
    }
    SDL_SetWindowMinimumSize(window, 4, 3);
    pointerSeen = false;
    native::holdEndingSignals();  // until the window is closed again
}

// Closing the window ends a hold on the ending signals: one that came while
// it was open ends the process here.
void closeWindow() {
    if (!window) return;
    SDL_DestroyWindow(window);
    window = nullptr;
    native::releaseEndingSignals();
}

void onModeSet(uint8_t mode) {
    if (mode == 0x13) openWindow();
    else if (mode == 0x03) closeWindow();
}

uint16_t buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return native::leftButtonBit;
    case SDL_BUTTON_RIGHT: return native::rightButtonBit;
    case SDL_BUTTON_MIDDLE: return native::middleButtonBit;
    default: return 0;
    }
}

void movePointer(int wx, int wy) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    pointer = native::mouseFromWindow(wx, wy, native::pictureRect(w, h));
    pointerSeen = true;
}

// The picture last shown and the window it was shown in (by its id: SDL
// numbers windows afresh, where a new one may reuse an old one's address),
// and whether the window needs drawing again as a whole: it is new, or was
// resized, exposed or shown again.
emu::Picture shown;
Uint32 shownIn = 0;
bool windowNeedsDrawing = true;

void pumpEvents() {
    emu::Machine& m = emu::machine();
    bool mouseChanged = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: m.pressKey(); break;
        case SDL_KEYDOWN: m.pressKey(); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: m.pressKey(); break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED: windowNeedsDrawing = true; break;
            default: break;
            }
            break;
        case SDL_MOUSEMOTION:
            movePointer(e.motion.x, e.motion.y);
            mouseChanged = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            movePointer(e.button.x, e.button.y);
            buttons = static_cast<uint16_t>(buttons | buttonBit(e.button.button));
            mouseChanged = true;
            break;
        case SDL_MOUSEBUTTONUP:
            movePointer(e.button.x, e.button.y);
            buttons = static_cast<uint16_t>(buttons & ~buttonBit(e.button.button));
            mouseChanged = true;
            break;
        default: break;
        }
    }
    // Until the pointer has been in the window the driver keeps the position
    // its reset gave it; only the buttons are passed on.
    if (mouseChanged) {
        if (pointerSeen) m.setMouse(pointer.x, pointer.y, buttons);
        else m.setMouse(m.mouseX, m.mouseY, buttons);
    }
}

// The tables of the window's present size.
native::ScaleTables tables;

// Draws the picture into a 32-bit buffer of the window's size: all of it,
// nearest neighbour at 4:3 in the middle with a black letterbox, or, when
// the buffer holds `shown` already, only the pixels of `changed` that differ.
void draw(const emu::Picture& picture, const SDL_PixelFormat* format, uint8_t* pixels, int pitch, bool whole,
          const native::Rect& changed) {
    // The palette in the buffer's pixel format, mapped again when either
    // changes.
    static std::array<emu::Rgb, 256> mappedPalette;
    static Uint32 mappedFormat = SDL_PIXELFORMAT_UNKNOWN;
    static Uint32 colours[256];
    if (mappedFormat != format->format || mappedPalette != picture.palette) {
        for (int i = 0; i < 256; ++i)
            colours[i] = SDL_MapRGB(format, picture.palette[i].r, picture.palette[i].g, picture.palette[i].b);
        mappedPalette = picture.palette;
        mappedFormat = format->format;
    }
    if (whole)
        native::drawScaled(picture.index.data(), colours, SDL_MapRGB(format, 0, 0, 0), tables, pixels, pitch);
    else
        native::drawChanged(picture.index.data(), shown.index.data(), colours, tables, pixels, pitch, changed);
}

// Draws and presents the part of the window that shows the source pixels
// `changed`, or the whole window; true when the window shows the picture.
bool present(const emu::Picture& picture, bool whole, const native::Rect& changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return false;
    const int w = surface->w, h = surface->h;
    if (!tables.fits(w, h, emu::Picture::width, emu::Picture::height)) {
        tables = native::scaleTables(w, h, emu::Picture::width, emu::Picture::height);
        whole = true;
    }
    native::Rect area{0, 0, w, h};
    if (surface->format->BytesPerPixel == 4) {
        if (!whole) area = native::windowArea(tables, changed);
        if (area.w <= 0 || area.h <= 0) return true;  // none of it is on the window
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        draw(picture, surface->format, static_cast<uint8_t*>(surface->pixels), surface->pitch, whole, changed);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // Any other window format: draw 32-bit and let SDL convert.
        SDL_Surface* scratch = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!scratch) return false;
        draw(picture, scratch->format, static_cast<uint8_t*>(scratch->pixels), scratch->pitch, true, changed);
        SDL_BlitSurface(scratch, nullptr, surface, nullptr);
        SDL_FreeSurface(scratch);
    }
    const SDL_Rect update{area.x, area.y, area.w, area.h};
    return SDL_UpdateWindowSurfaceRects(window, &update, 1) == 0;
}

// At each retrace: nothing when the picture is the one shown (indices and
// palette), only the pixels that changed when just some indices did, and
// all of it when the window needs drawing again.
void onFrame(const emu::Picture& picture) {
    if (!window) return;
    if (native::heldEndingSignal() != 0) closeWindow();  // and the process ends
    pumpEvents();
    if (!window) return;
    const bool whole = windowNeedsDrawing || SDL_GetWindowID(window) != shownIn || picture.palette != shown.palette;
    native::Rect changed{0, 0, emu::Picture::width, emu::Picture::height};
    if (!whole) {
        changed = native::changedArea(picture.index.data(), shown.index.data(), emu::Picture::width,
                                      emu::Picture::height);
        if (changed.w == 0) return;
    }
    if (present(picture, whole, changed)) {
        // Outside `changed` the two are the same already.
        const size_t row = emu::Picture::width;
        std::memcpy(shown.index.data() + changed.y * row, picture.index.data() + changed.y * row, changed.h * row);
        shown.palette = picture.palette;
        shownIn = SDL_GetWindowID(window);
        windowNeedsDrawing = false;
    } else {
        windowNeedsDrawing = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    native::ensureStandardDescriptors();
    const native::ParsedWindowOptions parsed = native::parseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "zol3d: %s\n%s", parsed.error.c_str(), native::windowUsage());
        return 2;
    }
    if (parsed.options.help || parsed.options.version) {
        std::fputs(parsed.options.help ? native::windowUsage() : native::windowVersion(), stdout);
        return 0;
    }
    windowOptions = parsed.options;
    // The program sees its own name, then what follows the window options.
    const int taken = static_cast<int>(parsed.consumed);
    argv[taken] = argv[0];
    argc -= taken;
    argv += taken;

    // Our handlers, not SDL's (which would turn SIGINT and SIGTERM into a
    // window close and stay installed after the window has gone).
    native::handleSignals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is scaled by us into the window surface; handing that
    // surface to X directly costs less than a texture of a software GL (the
    // environment variable SDL_FRAMEBUFFER_ACCELERATION still overrides).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reportNoDisplay("cannot start SDL's video");
        return 1;
    }
    // With no display SDL may fall back on a video driver that shows
    // nothing; that is no display either, unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !SDL_getenv("SDL_VIDEODRIVER") &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_SetError("only SDL's \"%s\" video driver is available, which shows nothing", driver);
        reportNoDisplay("no screen to show a window on");
        SDL_Quit();
        return 1;
    }
    emu::Machine& m = emu::machine();
    m.reset();
    m.clockMode = emu::ClockMode::RealTime;
    m.onModeSet = onModeSet;
    m.onFrame = onFrame;

    int status = 1;
    try {
        programMain(argc, argv);
    } catch (const emu::ProgramExit& e) {
        status = e.code;
    } catch (const NoWindow&) {
        status = 1;
    }
    m.onModeSet = nullptr;
    m.onFrame = nullptr;
    closeWindow();
    SDL_Quit();
    return status;
}

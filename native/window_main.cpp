// zol3d: the program on the emulated PC with a real-time display clock, its
// screen in an SDL2 window. Everything runs on the main thread: the window is
// opened and closed from the BIOS mode-set hook, frames are presented and
// events pumped from the vertical-retrace hook.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "native/geometry.h"
#include "platform/emu/emu.h"

namespace {

// Thrown from a hook when the window cannot be opened.
struct NoWindow {};

constexpr int initialWidth = 640;
constexpr int initialHeight = 480;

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
    window = SDL_CreateWindow("zol3d", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, initialWidth, initialHeight,
                              SDL_WINDOW_RESIZABLE);
    if (!window) {
        reportNoDisplay("cannot create the window");
        throw NoWindow{};
    }
    SDL_SetWindowMinimumSize(window, 4, 3);
    pointerSeen = false;
}

void closeWindow() {
    if (!window) return;
    SDL_DestroyWindow(window);
    window = nullptr;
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
// numbers windows afresh, where a new one may reuse an old one's address).
// A retrace whose picture is the same (indices and palette) presents
// nothing, unless the window needs drawing again: it is new, or was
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

// The picture scaled into a 32-bit pixel buffer of w x h, nearest neighbour,
// at 4:3 in the middle, the letterbox black.
void drawScaled(const emu::Picture& picture, const SDL_PixelFormat* format, uint8_t* pixels, int pitch, int w, int h) {
    static native::ScaleTables tables;
    if (!tables.fits(w, h, emu::Picture::width, emu::Picture::height))
        tables = native::scaleTables(w, h, emu::Picture::width, emu::Picture::height);
    Uint32 colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = SDL_MapRGB(format, picture.palette[i].r, picture.palette[i].g, picture.palette[i].b);
    native::drawScaled(picture.index.data(), colours, SDL_MapRGB(format, 0, 0, 0), tables, pixels, pitch);
}

// True when it was shown.
bool present(const emu::Picture& picture) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return false;
    if (surface->format->BytesPerPixel == 4) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        drawScaled(picture, surface->format, static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w,
                   surface->h);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // Any other window format: draw 32-bit and let SDL convert.
        SDL_Surface* scratch =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!scratch) return false;
        drawScaled(picture, scratch->format, static_cast<uint8_t*>(scratch->pixels), scratch->pitch, scratch->w,
                   scratch->h);
        SDL_BlitSurface(scratch, nullptr, surface, nullptr);
        SDL_FreeSurface(scratch);
    }
    return SDL_UpdateWindowSurface(window) == 0;
}

void onFrame(const emu::Picture& picture) {
    if (!window) return;
    pumpEvents();
    if (!window) return;
    if (SDL_GetWindowID(window) == shownIn && !windowNeedsDrawing && picture.index == shown.index &&
        picture.palette == shown.palette)
        return;
    if (present(picture)) {
        shown = picture;
        shownIn = SDL_GetWindowID(window);
        windowNeedsDrawing = false;
    } else {
        windowNeedsDrawing = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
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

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

void pumpEvents() {
    emu::Machine& m = emu::machine();
    bool mouseChanged = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: m.pressKey(); break;
        case SDL_KEYDOWN: m.pressKey(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) m.pressKey();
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
// at 4:3 in the middle, the letterbox black. Rows that show the same source
// row are copied.
void drawScaled(const emu::Picture& picture, const SDL_PixelFormat* format, uint8_t* pixels, int pitch, int w, int h) {
    const native::Rect r = native::pictureRect(w, h);
    Uint32 colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = SDL_MapRGB(format, picture.palette[i].r, picture.palette[i].g, picture.palette[i].b);
    const Uint32 black = SDL_MapRGB(format, 0, 0, 0);
    int previousSource = -1;
    const Uint32* previousRow = nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
        if (y < r.y || y >= r.y + r.h) {
            for (int x = 0; x < w; ++x) row[x] = black;
            continue;
        }
        const int sy = native::sourceIndex(y - r.y, r.h, emu::Picture::height);
        if (sy == previousSource) {
            std::memcpy(row, previousRow, static_cast<size_t>(w) * 4);
            continue;
        }
        for (int x = 0; x < r.x; ++x) row[x] = black;
        const uint8_t* source = &picture.index[static_cast<size_t>(sy) * emu::Picture::width];
        for (int x = 0; x < r.w; ++x) row[r.x + x] = colours[source[native::sourceIndex(x, r.w, emu::Picture::width)]];
        for (int x = r.x + r.w; x < w; ++x) row[x] = black;
        previousSource = sy;
        previousRow = row;
    }
}

void present(const emu::Picture& picture) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    if (surface->format->BytesPerPixel == 4) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        drawScaled(picture, surface->format, static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w,
                   surface->h);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // Any other window format: draw 32-bit and let SDL convert.
        SDL_Surface* scratch =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!scratch) return;
        drawScaled(picture, scratch->format, static_cast<uint8_t*>(scratch->pixels), scratch->pitch, scratch->w,
                   scratch->h);
        SDL_BlitSurface(scratch, nullptr, surface, nullptr);
        SDL_FreeSurface(scratch);
    }
    SDL_UpdateWindowSurface(window);
}

void onFrame(const emu::Picture& picture) {
    if (!window) return;
    pumpEvents();
    if (window) present(picture);
}

}  // namespace

int main(int argc, char** argv) {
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

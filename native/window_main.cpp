// zol3d: the program on the emulated PC with a real-time display clock, its
// screen in an SDL2 window from the program's first instruction to its last:
// the text mode and the 256-colour mode alike, and the exit sequence's
// wait for a key. Everything runs on the main thread: frames are presented
// and events pumped from the vertical-retrace hook; closing the window
// switches the PC off. The picture goes to the window through zol3d's own
// present on X where it can (native/x11_present.h), through SDL's renderer
// otherwise (native/sdl_present.h); docs/window.md tells how.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "native/geometry.h"
#include "native/held_output.h"
#include "native/keys.h"
#include "platform/dos/zolcom.h"
#include "native/process.h"
#include "native/sdl_present.h"
#include "native/window_options.h"
#include "platform/emu/emu.h"
#if ZOL_X11_PRESENT
#include "native/x11_present.h"
#endif

namespace {

// Thrown from a hook when the window is closed: the PC is switched off.
struct PowerOff {};

native::WindowOptions windowOptions;
SDL_Window* window = nullptr;
std::unique_ptr<native::Present> present;  // how the window gets its picture
#if ZOL_X11_PRESENT
native::X11WindowWatch windowWatch;
#endif
uint16_t buttons = 0;

void reportNoDisplay(const char* what) {
    std::fprintf(stderr,
                 "zol3d: no display: %s: %s\n"
                 "zol3d shows its screen in a window and needs a graphical display "
                 "(for example DISPLAY naming a running X server).\n",
                 what, SDL_GetError());
}

// A display that zol3d cannot draw on: SDL's reason, and where zol3d's own
// X present was not to be had, its reason as well.
void reportCannotDraw(const std::string& why) {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    std::fprintf(stderr, "zol3d: cannot show the picture on this display: %s%s%s (its pixels: %s)\n", SDL_GetError(),
                 why.empty() ? "" : "; ", why.c_str(),
                 format == SDL_PIXELFORMAT_UNKNOWN ? "a format SDL does not know" : SDL_GetPixelFormatName(format));
}

bool openWindow() {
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
    // Hidden until its present path is settled: a renderer may make it anew.
    window = SDL_CreateWindow("zol3d", x, y, w, h, flags | SDL_WINDOW_HIDDEN);
    if (!window) {
        reportNoDisplay("cannot create the window");
        return false;
    }
    SDL_SetWindowMinimumSize(window, 4, 3);
    std::string why;
#if ZOL_X11_PRESENT
    present = native::X11Present::open(window, why);
#endif
    if (!present) present = native::SdlPresent::open(window);
    if (!present) {
        reportCannotDraw(why);
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
#if ZOL_X11_PRESENT
    windowWatch.watch(window);
#endif
    SDL_ShowWindow(window);
    native::holdEndingSignals();  // until the window is closed again
    return true;
}

// Closing the window ends a hold on the ending signals: one that came while
// it was open ends the process here.
void closeWindow() {
    if (!window) return;
    present.reset();
    SDL_DestroyWindow(window);
#if ZOL_X11_PRESENT
    windowWatch.settle();
#endif
    window = nullptr;
    native::releaseEndingSignals();
}

uint16_t buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return native::leftButtonBit;
    case SDL_BUTTON_RIGHT: return native::rightButtonBit;
    case SDL_BUTTON_MIDDLE: return native::middleButtonBit;
    default: return 0;
    }
}

// The picture last shown and the window it was shown in (by its id: SDL
// numbers windows afresh, where a new one may reuse an old one's address),
// and whether the window needs drawing again as a whole: it is new, or was
// resized, exposed or shown again.
emu::Picture shown;
Uint32 shownIn = 0;
bool windowNeedsDrawing = true;

// A key pressed (or repeated) or let go in the window, to the emulated
// keyboard as the key in the same place on a PC's: its BIOS decides what,
// if anything, goes into the keyboard buffer.
void keyEvent(emu::Machine& m, const SDL_KeyboardEvent& key) {
    const std::optional<emu::keyboard::ScanKey> pc = native::pcKeyOf(key.keysym.scancode);
    if (!pc) return;
    m.keyEvent(key.type == SDL_KEYUP ? emu::keyboard::KeyEvent::release(*pc) : emu::keyboard::KeyEvent::press(*pc));
}

// The events of one frame: read from the display once, then taken from
// SDL's queue without reading again (each SDL_PollEvent would). Of the
// pointer's moves only the last place counts: the driver is asked for the
// mouse's state no more than once a frame.
void pumpEvents() {
    emu::Machine& m = emu::machine();
    bool mouseChanged = false;
    int wx = 0, wy = 0;  // the pointer's last place in the window
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (e.type) {
        case SDL_QUIT: throw PowerOff{};
        case SDL_KEYDOWN:
        case SDL_KEYUP: keyEvent(m, e.key); break;
#if ZOL_X11_PRESENT
        case SDL_SYSWMEVENT:
            if (windowWatch.destroyedBy(e)) throw PowerOff{};
            break;
#endif
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: throw PowerOff{};
            case SDL_WINDOWEVENT_MOVED:  // the part of it the screen shows may change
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
            wx = e.motion.x;
            wy = e.motion.y;
            mouseChanged = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            wx = e.button.x;
            wy = e.button.y;
            if (e.type == SDL_MOUSEBUTTONDOWN) buttons = static_cast<uint16_t>(buttons | buttonBit(e.button.button));
            else buttons = static_cast<uint16_t>(buttons & ~buttonBit(e.button.button));
            mouseChanged = true;
            break;
        default: break;
        }
    }
#if ZOL_X11_PRESENT
    if (windowWatch.destroyed()) throw PowerOff{};
#endif
    if (mouseChanged) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const native::MousePosition pointer = native::mouseFromWindow(wx, wy, native::pictureRect(w, h));
        m.setMouse(pointer.x, pointer.y, buttons);
    }
}

// At each retrace: nothing when the picture is the one shown (indices and
// palette), only the pixels that changed when just some indices did, and
// all of it when the window needs drawing again.
void onFrame(const emu::Picture& picture) {
    if (!window) return;
    if (native::heldEndingSignal() != 0) closeWindow();  // and the process ends
    pumpEvents();
    if (!window) return;
    const bool whole = windowNeedsDrawing || SDL_GetWindowID(window) != shownIn || picture.palette != shown.palette ||
                       picture.width != shown.width || picture.height != shown.height;
    native::Rect changed{0, 0, picture.width, picture.height};
    if (!whole) {
        changed = native::changedArea(picture.index.data(), shown.index.data(), picture.width, picture.height);
        if (changed.w == 0) return;
    }
    const bool showing = present->show(picture, shown, whole, changed);
#if ZOL_X11_PRESENT
    if (windowWatch.destroyed()) throw PowerOff{};
#endif
    if (showing) {
        // Outside `changed` the two are the same already.
        if (shown.width != picture.width || shown.height != picture.height) shown.resize(picture.width, picture.height);
        const size_t row = static_cast<size_t>(picture.width);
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
        std::fprintf(stderr, "zol3d: %s\nTry 'zol3d --help' for more information.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help || parsed.options.version) {
        std::fputs(parsed.options.help ? native::windowUsage() : native::windowVersion(), stdout);
        return native::statusOfStandardOutput("zol3d");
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
    // SDL's software renderer draws into the window surface; handing that
    // surface to X directly costs less than a texture of a software GL (the
    // environment variable SDL_FRAMEBUFFER_ACCELERATION still overrides).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // What SDL's video drivers say while it finds none that works (a
    // Wayland library's complaint about XDG_RUNTIME_DIR) is dropped when the
    // message below says the same; otherwise it is passed on.
    native::HeldStandardError sdlNoise;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        sdlNoise.release(false);
        reportNoDisplay("cannot start SDL's video");
        return 1;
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
        return 1;
    }
    sdlNoise.release(true);
    emu::Machine& m = emu::machine();
    m.reset();
    m.clockMode = emu::ClockMode::RealTime;
    m.programs[emu::noteProgram] = zolComMain;
    m.onFrame = onFrame;
    m.onModeSet = [](uint8_t) { windowNeedsDrawing = true; };
    // DOS's wait for a key: frames go on, the window shows them and takes
    // the keys, until one is in the keyboard buffer.
    m.waitForKey = [&m] {
        while (m.keys.empty()) m.runToNextRetrace();
    };
    // What the programs write on the screen through DOS, also on standard
    // output, so that it stays readable once the window has gone.
    m.onConsoleLine = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    if (!openWindow()) {
        SDL_Quit();
        return 1;
    }

    int status = 0;
    try {
        programMain(argc, argv);
    } catch (const emu::ProgramExit& e) {
        status = e.code;
    } catch (const PowerOff&) {
        status = 0;
    }
    m.onModeSet = nullptr;
    m.onFrame = nullptr;
    m.waitForKey = nullptr;
    m.onConsoleLine = nullptr;
    closeWindow();
    SDL_Quit();
    return status;
}

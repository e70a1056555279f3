// zol3d: the program on the emulated PC with a real-time display clock, its
// screen in an SDL2 window from the program's first instruction to its last:
// the text mode and the 256-colour mode alike, and the exit sequence's
// wait for a key. Everything runs on the main thread: frames are presented
// and events pumped from the vertical-retrace hook; closing the window
// switches the PC off.
#include <SDL.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "native/geometry.h"
#include "native/held_output.h"
#include "native/keys.h"
#include "platform/dos/zolcom.h"
#include "native/process.h"
#include "native/window_options.h"
#include "platform/emu/emu.h"

// After the others: Xlib's macros (None, Bool, Status) would clash with them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>

namespace {

// Thrown from a hook when the window is closed: the PC is switched off.
struct PowerOff {};

native::WindowOptions windowOptions;
SDL_Window* window = nullptr;
uint16_t buttons = 0;

// The window's picture in a shared-memory image of our own (MIT-SHM), handed
// to the X server without the round trip with which SDL ends a present of
// its window surface. The server sends a completion event for each put; the
// image is drawn into again only once the server has got that far in our
// requests (Xlib notes the sequence number of every event it reads, and
// SDL's event pump reads them), and otherwise after waiting for the server.
// Where the display has no MIT-SHM, the window is no X window or the
// server cannot attach the memory, the window surface of SDL is used.
class SharedImage {
public:
    // Ready for the window at its size w x h; `fresh` when the image was
    // made anew and holds nothing yet. False when the window cannot have one.
    bool prepare(SDL_Window* w, int width, int height, bool& fresh) {
        fresh = false;
        const Uint32 id = SDL_GetWindowID(w);
        if (id != windowId_) {
            close();
            windowId_ = id;
            usable_ = connect(w);
        }
        if (!usable_) return false;
        if (!image_ || image_->width != width || image_->height != height) {
            release();
            if (!create(width, height)) {
                usable_ = false;
                return false;
            }
            fresh = true;
        }
        waitUntilTaken();
        return true;
    }

    uint8_t* pixels() const { return reinterpret_cast<uint8_t*>(image_->data); }
    int pitch() const { return image_->bytes_per_line; }
    const SDL_PixelFormat* format() const { return format_; }

    // Hands the window pixels of `area` to the server.
    void put(const native::Rect& area) {
        putSerial_ = NextRequest(display_);
        XShmPutImage(display_, xWindow_, gc_, image_, area.x, area.y, area.x, area.y, static_cast<unsigned>(area.w),
                     static_cast<unsigned>(area.h), True);
        XFlush(display_);
        putPending_ = true;
    }

    // Before the window it was made for goes.
    void close() {
        release();
        if (gc_) XFreeGC(display_, gc_);
        gc_ = nullptr;
        if (format_) SDL_FreeFormat(format_);
        format_ = nullptr;
        display_ = nullptr;
        windowId_ = 0;
        usable_ = false;
    }

private:
    bool connect(SDL_Window* w) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
        display_ = info.info.x11.display;
        xWindow_ = info.info.x11.window;
        if (!XShmQueryExtension(display_)) return false;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, xWindow_, &attributes)) return false;
        visual_ = attributes.visual;
        depth_ = static_cast<unsigned>(attributes.depth);
        gc_ = XCreateGC(display_, xWindow_, 0, nullptr);
        return gc_ != nullptr;
    }

    // X errors of the attach (a server that cannot reach our memory) make it
    // fail, not the process.
    static int noteError(Display*, XErrorEvent*) {
        attachFailed_ = true;
        return 0;
    }

    bool create(int width, int height) {
        image_ = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &segment_, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
        if (!image_) return false;
        // 32-bit pixels in the byte order of this machine, as the drawing
        // writes them.
        const int hostOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
        const Uint32 pixelFormat = SDL_MasksToPixelFormatEnum(32, static_cast<Uint32>(image_->red_mask),
                                                              static_cast<Uint32>(image_->green_mask),
                                                              static_cast<Uint32>(image_->blue_mask), 0);
        if (image_->bits_per_pixel != 32 || image_->byte_order != hostOrder || pixelFormat == SDL_PIXELFORMAT_UNKNOWN) {
            release();
            return false;
        }
        if (!format_ || format_->format != pixelFormat) {
            if (format_) SDL_FreeFormat(format_);
            format_ = SDL_AllocFormat(pixelFormat);
            if (!format_) {
                release();
                return false;
            }
        }
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            release();
            return false;
        }
        void* memory = shmat(segment_.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(segment_.shmid, IPC_RMID, nullptr);
            segment_.shmid = -1;
            release();
            return false;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(memory);
        segment_.readOnly = False;
        XSync(display_, False);
        attachFailed_ = false;
        auto* previous = XSetErrorHandler(noteError);
        const bool sent = XShmAttach(display_, &segment_);
        XSync(display_, False);
        XSetErrorHandler(previous);
        attached_ = sent && !attachFailed_;
        // Gone once both sides have let go of it.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!attached_) {
            release();
            return false;
        }
        return true;
    }

    // Waits until the server has taken the last picture put, if it may not
    // have yet.
    void waitUntilTaken() {
        if (!putPending_) return;
        if (static_cast<long>(XLastKnownRequestProcessed(display_) - putSerial_) < 0) XSync(display_, False);
        putPending_ = false;
    }

    void release() {
        if (!image_) return;
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);  // the server lets go before we do
        }
        if (segment_.shmaddr) shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        segment_ = {};
        segment_.shmid = -1;
        attached_ = false;
        putPending_ = false;
    }

    static inline bool attachFailed_ = false;
    Uint32 windowId_ = 0;
    bool usable_ = false;
    Display* display_ = nullptr;
    Window xWindow_ = 0;
    Visual* visual_ = nullptr;
    unsigned depth_ = 0;
    GC gc_ = nullptr;
    SDL_PixelFormat* format_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
    bool putPending_ = false;
    unsigned long putSerial_ = 0;
};

SharedImage sharedImage;

// SDL asks an X server for XInput 2 events: raw pointer motion on the root
// window (for a relative mouse mode, which zol3d does not use) and pointer
// motion on the window, so that each move of the pointer comes twice, and
// larger than the core event. Without them the server sends the core
// events, which SDL follows as well.
void takeCorePointerEvents(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
    XIEventMask none{XIAllMasterDevices, 0, nullptr};
    XISelectEvents(display, DefaultRootWindow(display), &none, 1);
    XISelectEvents(display, info.info.x11.window, &none, 1);
}

void reportNoDisplay(const char* what) {
    std::fprintf(stderr,
                 "zol3d: no display: %s: %s\n"
                 "zol3d shows its screen in a window and needs a graphical display "
                 "(for example DISPLAY naming a running X server).\n",
                 what, SDL_GetError());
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
    window = SDL_CreateWindow("zol3d", x, y, w, h, flags);
    if (!window) {
        reportNoDisplay("cannot create the window");
        return false;
    }
    SDL_SetWindowMinimumSize(window, 4, 3);
    takeCorePointerEvents(window);
    native::holdEndingSignals();  // until the window is closed again
    return true;
}

// Closing the window ends a hold on the ending signals: one that came while
// it was open ends the process here.
void closeWindow() {
    if (!window) return;
    sharedImage.close();
    SDL_DestroyWindow(window);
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
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: throw PowerOff{};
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
    if (mouseChanged) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const native::MousePosition pointer = native::mouseFromWindow(wx, wy, native::pictureRect(w, h));
        m.setMouse(pointer.x, pointer.y, buttons);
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


// The tables fitted to a window of w x h and a picture of its size; true
// when they were made anew.
bool fitTables(int w, int h, const emu::Picture& picture) {
    if (tables.fits(w, h, picture.width, picture.height)) return false;
    tables = native::scaleTables(w, h, picture.width, picture.height);
    return true;
}

// Draws into the window's own shared image and puts the part over the
// source pixels `changed`, or all of it; false when the window has no such
// image (SDL's surface is used instead).
bool presentShared(const emu::Picture& picture, bool whole, const native::Rect& changed, bool& shows) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    bool fresh = false;
    if (!sharedImage.prepare(window, w, h, fresh)) return false;
    if (fitTables(w, h, picture) || fresh) whole = true;
    native::Rect area{0, 0, w, h};
    if (!whole) area = native::windowArea(tables, changed);
    shows = true;
    if (area.w <= 0 || area.h <= 0) return true;  // none of it is on the window
    draw(picture, sharedImage.format(), sharedImage.pixels(), sharedImage.pitch(), whole, changed);
    sharedImage.put(area);
    return true;
}

// Draws and presents the part of the window that shows the source pixels
// `changed`, or the whole window; true when the window shows the picture.
bool present(const emu::Picture& picture, bool whole, const native::Rect& changed) {
    // A window that changes from one way to the other is drawn anew.
    static bool sharedBefore = false;
    bool shows = false;
    if (presentShared(picture, whole || !sharedBefore, changed, shows)) {
        sharedBefore = true;
        return shows;
    }
    if (sharedBefore) whole = true;
    sharedBefore = false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return false;
    const int w = surface->w, h = surface->h;
    if (fitTables(w, h, picture)) whole = true;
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
    const bool whole = windowNeedsDrawing || SDL_GetWindowID(window) != shownIn || picture.palette != shown.palette ||
                       picture.width != shown.width || picture.height != shown.height;
    native::Rect changed{0, 0, picture.width, picture.height};
    if (!whole) {
        changed = native::changedArea(picture.index.data(), shown.index.data(), picture.width, picture.height);
        if (changed.w == 0) return;
    }
    if (present(picture, whole, changed)) {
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

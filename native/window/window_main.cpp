// zol3d: the program on the emulated PC with a real-time display clock, its
// screen in an SDL2 window from the program's first instruction to its last:
// the text mode and the 256-colour mode alike, and the exit sequence's
// wait for a key. Everything runs on the main thread: frames are presented
// and events pumped from the vertical-retrace hook; closing the window
// switches the PC off. The picture goes to the window through zol3d's own
// present on X where it can (native/window/x11_present.h), through SDL's renderer
// otherwise (native/window/sdl_present.h); docs/window.md tells how.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "native/window/geometry.h"
#include "native/window/held_output.h"
#include "native/window/keys.h"
#include "note/zolcom.h"
#include "native/host/process.h"
#include "native/script/frame_numbering.h"
#include "native/window/recording.h"
#include "native/window/sdl_present.h"
#include "native/window/window_options.h"
#include "platform/emu/emu.h"
#include "render/render.h"
#if ZOL_X11_PRESENT
#include "native/window/x11_present.h"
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

// The frames as zol3d-capture numbers them.
native::FrameNumbering frames;

// The session's input, kept from the start as a capture script; written to
// a file from the start with --record, or on Ctrl+Alt+F5.
std::unique_ptr<native::SessionRecorder> recorder;

// The window's own keys, which the emulated keyboard never sees: pressed
// now, and the keys whose press was one (their repeats and their release
// are the window's too).
bool screenshotWanted = false;
bool recordingToggleWanted = false;
std::set<SDL_Scancode> windowsKeys;
SDL_Rect windowedRect{};  // the window's place before Alt+Enter made it full screen

// After Alt+Enter SDL puts the host's pointer at the same place of the
// window, which is another place of the picture: the program would see the
// mouse move. Until the window has its new size and the pointer is put
// where the mouse driver's position is in the new picture, the pointer's
// moves are not the mouse's.
struct KeptPointer {
    bool on = false;
    bool warped = false;
    int x = 0, y = 0;     // where the pointer was put, in the window
    int framesLeft = 0;   // a bound on the wait, should the window never change
} keptPointer;

// Alt+Enter: full screen at 4:3 with bars, or back to the window it was.
// The desktop's place and size are set as well, as --fullscreen does, for a
// desktop without a window manager.
void toggleFullScreen() {
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, windowedRect.w, windowedRect.h);
        SDL_SetWindowPosition(window, windowedRect.x, windowedRect.y);
    } else {
        SDL_GetWindowPosition(window, &windowedRect.x, &windowedRect.y);
        SDL_GetWindowSize(window, &windowedRect.w, &windowedRect.h);
        SDL_Rect desktop;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &desktop) == 0) {
            SDL_SetWindowPosition(window, desktop.x, desktop.y);
            SDL_SetWindowSize(window, desktop.w, desktop.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    windowNeedsDrawing = true;
    keptPointer = KeptPointer{true, false, 0, 0, 35};
}

// The window pixel that gives the mouse driver's position p (of `range`)
// along a span of the picture from `origin`, `length` long: the first that
// maps to p, as native::mouseFromWindow maps.
int windowPlaceOf(int p, int origin, int length, int range) {
    int d = static_cast<int>((int64_t{p} * length + range - 1) / range);
    while (d > 0 && int64_t{d - 1} * range / length >= p) --d;
    return origin + std::min(d, length - 1);
}

// The window has its size after Alt+Enter: the pointer, if it is over the
// window, goes where the driver's position is.
void keepPointerPlace(const emu::Machine& m) {
    if (!keptPointer.on || keptPointer.warped) return;
    if (SDL_GetMouseFocus() != window) {
        keptPointer.on = false;
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const native::Rect picture = native::pictureRect(w, h);
    keptPointer.x = windowPlaceOf(m.mouseX, picture.x, picture.w, native::mouseRangeX);
    keptPointer.y = windowPlaceOf(m.mouseY, picture.y, picture.h, native::mouseRangeY);
    keptPointer.warped = true;
    SDL_WarpMouseInWindow(window, keptPointer.x, keptPointer.y);
}

// Whether the key is the window's: Alt+Enter, Ctrl+F5, and Ctrl+Alt+F5 or
// Ctrl+Shift+F5 (a desktop that switches consoles with Ctrl+Alt+F5 keeps
// that key to itself).
bool windowsKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (key.type == SDL_KEYUP) return windowsKeys.erase(code) > 0;
    if (windowsKeys.count(code)) return true;  // held: its repeat
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0, ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    if ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && alt && !ctrl)
        toggleFullScreen();
    else if (code == SDL_SCANCODE_F5 && ctrl && (alt || (key.keysym.mod & KMOD_SHIFT)))
        recordingToggleWanted = true;
    else if (code == SDL_SCANCODE_F5 && ctrl)
        screenshotWanted = true;
    else
        return false;
    windowsKeys.insert(code);
    return true;
}

// zol3d-NNNN.EXTENSION in the current folder, the first number with no
// file (nor a link) of that name yet.
std::string nextFreeName(const char* extension) {
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "zol3d-%04d.%s", n, extension);
        struct stat info{};
        if (lstat(name, &info) != 0 && errno == ENOENT) return name;
    }
    return "";
}

// Ctrl+F5: the picture on the screen at this retrace, as zol3d-capture
// draws it (320 x 200, or the text screen's 720 x 400), an indexed PNG in a
// file made new.
void writeScreenshot(const emu::Picture& picture) {
    const std::string name = nextFreeName("png");
    const int fd = name.empty() ? -1 : ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    bool written = file && emu::writePng(picture, file);
    if (file) written = std::fclose(file) == 0 && written;
    else if (fd >= 0) ::close(fd);
    if (!written) {
        std::fprintf(stderr, "zol3d: cannot write the picture of the screen%s%s: %s\n", name.empty() ? "" : " to ",
                     name.c_str(), name.empty() ? "no free zol3d-NNNN.png name" : std::strerror(errno));
        return;
    }
    std::fprintf(stderr, "zol3d: %s: frame %d, %d x %d (angles %.17g %.17g %.17g, viewDistance %d)\n", name.c_str(),
                 frames.shown(), picture.width, picture.height, angles[0], angles[1], angles[2], int{viewDistance});
}

// Ctrl+Alt+F5, without --record: the session so far into a new
// zol3d-NNNN.txt and the rest as it comes, or that file closed.
void toggleRecording() {
    if (!windowOptions.record.empty()) return;  // --record writes the whole session already
    if (recorder->recording()) {
        const std::string path = recorder->path();
        if (recorder->stop()) std::fprintf(stderr, "zol3d: %s: the session up to frame %d\n", path.c_str(), frames.shown());
        else std::fprintf(stderr, "zol3d: cannot write the session to %s\n", path.c_str());
        return;
    }
    const std::string name = nextFreeName("txt");
    std::string error = "no free zol3d-NNNN.txt name";
    if (!name.empty() && recorder->start(name, error, true))
        std::fprintf(stderr, "zol3d: %s: recording the session (Ctrl+Alt+F5 again stops)\n", name.c_str());
    else
        std::fprintf(stderr, "zol3d: cannot record the session%s%s: %s\n", name.empty() ? "" : " to ", name.c_str(),
                     error.c_str());
}

// A key pressed (or repeated) or let go in the window, to the emulated
// keyboard as the key in the same place on a PC's: its BIOS decides what,
// if anything, goes into the keyboard buffer. The window's own keys stay
// with the window.
void keyEvent(emu::Machine& m, const SDL_KeyboardEvent& key) {
    if (windowsKey(key)) return;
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
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                windowNeedsDrawing = true;
                keepPointerPlace(m);
                break;
            case SDL_WINDOWEVENT_MOVED:  // the part of it the screen shows may change
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED: windowNeedsDrawing = true; break;
            default: break;
            }
            break;
        case SDL_MOUSEMOTION:
            if (keptPointer.on) {
                // Only the move to where the pointer was put ends the wait.
                if (keptPointer.warped && e.motion.x == keptPointer.x && e.motion.y == keptPointer.y)
                    keptPointer.on = false;
                break;
            }
            wx = e.motion.x;
            wy = e.motion.y;
            mouseChanged = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (keptPointer.on) {
                // The button, at the driver's position as it is.
                if (e.type == SDL_MOUSEBUTTONDOWN) buttons = static_cast<uint16_t>(buttons | buttonBit(e.button.button));
                else buttons = static_cast<uint16_t>(buttons & ~buttonBit(e.button.button));
                m.setMouse(m.mouseX, m.mouseY, buttons);
                break;
            }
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
    if (keptPointer.on && --keptPointer.framesLeft <= 0) keptPointer.on = false;
    if (mouseChanged) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const native::Rect picture = native::pictureRect(w, h);
        const native::MousePosition pointer = native::mouseFromWindow(wx, wy, picture);
        m.setMouse(pointer.x, pointer.y, buttons);
        // The program draws no pointer of its own, as on DOS: the host's is
        // hidden over the picture and shown over the bars.
        const bool over = wx >= picture.x && wx < picture.x + picture.w && wy >= picture.y && wy < picture.y + picture.h;
        const int wanted = over ? SDL_DISABLE : SDL_ENABLE;
        if (SDL_ShowCursor(SDL_QUERY) != wanted) SDL_ShowCursor(wanted);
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
    if (screenshotWanted) {
        screenshotWanted = false;
        writeScreenshot(picture);
    }
    if (recordingToggleWanted) {
        recordingToggleWanted = false;
        toggleRecording();
    }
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
    // The session's input, for --record and Ctrl+Alt+F5: the mouse driver's
    // reading at each poll, the keys as they go into the buffer.
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(i > 1 ? " " : "") + argv[i];
    char header[512];
    std::snprintf(header, sizeof header,
                  "zol3d " ZOL_VERSION ", the program's arguments \"%s\", a window of %d x %d%s; "
                  "zol3d-capture --input THIS --frames N --out DIR -- %s replays it (N: the last frame)",
                  arguments.substr(0, 100).c_str(), windowOptions.scale * native::scaleUnitWidth,
                  windowOptions.scale * native::scaleUnitHeight, windowOptions.fullscreen ? " (full screen)" : "",
                  arguments.substr(0, 100).c_str());
    recorder = std::make_unique<native::SessionRecorder>(header);
    if (!windowOptions.record.empty()) {
        std::string error;
        if (!recorder->start(windowOptions.record, error)) {
            std::fprintf(stderr, "zol3d: cannot write the session to %s: %s\n", windowOptions.record.c_str(),
                         error.c_str());
            SDL_Quit();
            return 1;
        }
    }
    m.onKeyPoll = [&m] { recorder->poll(frames.poll(), m.mouseX, m.mouseY, m.mouseButtons); };
    m.onKeyStored = [](uint16_t word) { recorder->keyStored(word); };
    // DOS's wait for a key: frames go on at each retrace, the window shows
    // them and takes the keys, until one is in the keyboard buffer.
    m.waitForKey = [&m] {
        for (int frame = frames.startFinalWait();; frame = frames.nextWaitFrame()) {
            m.runToNextRetrace();
            recorder->waitFrame(frame);
            if (!m.keys.empty()) return;
        }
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
    m.onKeyPoll = nullptr;
    m.onKeyStored = nullptr;
    m.onConsoleLine = nullptr;
    if (recorder->recording() && !recorder->stop()) {
        std::fprintf(stderr, "zol3d: cannot write the session to %s\n", recorder->path().c_str());
        if (status == 0) status = 1;
    }
    closeWindow();
    SDL_Quit();
    return status;
}

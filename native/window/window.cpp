#include "native/window/window.h"

#include <cstdio>

#include "driver/driver.h"
#include "native/host/process.h"
#include "native/window/keys.h"
#include "native/window/screenshot.h"
#include "note/zolcom.h"

namespace native {

namespace {

// Thrown from a hook when the window is closed: the PC is switched off.
struct PowerOff {};

// The comment that opens a recorded session: the program's arguments, the
// window, and how to replay it.
std::string sessionHeader(const WindowOptions& options, int argc, char** argv) {
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(i > 1 ? " " : "") + argv[i];
    char header[512];
    std::snprintf(header, sizeof header,
                  "zol3d %s, the program's arguments \"%s\", a window of %d x %d%s; "
                  "zol3d-capture --input THIS --frames N --out DIR -- %s replays it (N: the last frame)",
                  ZOL_VERSION, arguments.substr(0, 100).c_str(), options.scale * scaleUnitWidth,
                  options.scale * scaleUnitHeight, options.fullscreen ? " (full screen)" : "",
                  arguments.substr(0, 100).c_str());
    return header;
}

}  // namespace

Window::Window(const WindowOptions& options, int argc, char** argv)
    : options_(options), recorder_(sessionHeader(options, argc, argv)) {}

bool Window::startRecording() {
    if (options_.record.empty()) return true;
    std::string error;
    if (recorder_.start(options_.record, error)) return true;
    std::fprintf(stderr, "zol3d: cannot write the session to %s: %s\n", options_.record.c_str(), error.c_str());
    return false;
}

// Ctrl+Alt+F5, without --record: the session so far into a new
// zol3d-NNNN.txt and the rest as it comes, or that file closed.
void Window::toggleRecording() {
    if (!options_.record.empty()) return;  // --record writes the whole session already
    if (recorder_.recording()) {
        const std::string path = recorder_.path();
        if (recorder_.stop())
            std::fprintf(stderr, "zol3d: %s: the session up to frame %d\n", path.c_str(), frames_.shown());
        else std::fprintf(stderr, "zol3d: cannot write the session to %s\n", path.c_str());
        return;
    }
    const std::string name = nextFreeName("txt");
    std::string error = "no free zol3d-NNNN.txt name";
    if (!name.empty() && recorder_.start(name, error, true))
        std::fprintf(stderr, "zol3d: %s: recording the session (Ctrl+Alt+F5 again stops)\n", name.c_str());
    else
        std::fprintf(stderr, "zol3d: cannot record the session%s%s: %s\n", name.empty() ? "" : " to ", name.c_str(),
                     error.c_str());
}

// A window key's action, at its press.
void Window::act(WindowAction action, const emu::Picture& picture) {
    switch (action) {
    case WindowAction::FullScreen:
        screen_.toggleFullScreen();
        pointer_.keepPlace();
        break;
    case WindowAction::PictureOfTheScreen: writeScreenshot(picture, frames_.shown()); break;
    case WindowAction::Recording: toggleRecording(); break;
    }
}

// A key pressed (or repeated) or let go in the window, to the emulated
// keyboard as the key in the same place on a PC's: its BIOS decides what,
// if anything, goes into the keyboard buffer. The window's own keys stay
// with the window.
void Window::keyEvent(emu::Machine& m, const SDL_KeyboardEvent& key, const emu::Picture& picture) {
    const WindowKeys::Taken taken = keys_.take(key);
    if (taken.pressed) act(taken.pressed->action, picture);
    if (taken.window) return;
    const std::optional<emu::keyboard::ScanKey> pc = pcKeyOf(key.keysym.scancode);
    if (!pc) return;
    m.keyEvent(key.type == SDL_KEYUP ? emu::keyboard::KeyEvent::release(*pc) : emu::keyboard::KeyEvent::press(*pc));
}

void Window::windowEvent(emu::Machine& m, const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: throw PowerOff{};
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        screen_.drawWhole();
        pointer_.windowResized(screen_.window(), m);
        break;
    case SDL_WINDOWEVENT_MOVED:  // the part of it the screen shows may change
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: screen_.drawWhole(); break;
    default: break;
    }
}

// The events of one frame: read from the display once, then taken from
// SDL's queue without reading again (each SDL_PollEvent would).
void Window::pumpEvents(emu::Machine& m, const emu::Picture& picture) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (e.type) {
        case SDL_QUIT: throw PowerOff{};
        case SDL_KEYDOWN:
        case SDL_KEYUP: keyEvent(m, e.key, picture); break;
        case SDL_SYSWMEVENT:
            if (screen_.destroyedBy(e)) throw PowerOff{};
            break;
        case SDL_WINDOWEVENT: windowEvent(m, e.window); break;
        case SDL_MOUSEMOTION: pointer_.motion(e.motion); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: pointer_.button(e.button, m); break;
        default: break;
        }
    }
    if (screen_.destroyed()) throw PowerOff{};
    pointer_.endOfEvents(screen_.window(), m);
}

// At each retrace: the events, then the picture.
void Window::onFrame(emu::Machine& m, const emu::Picture& picture) {
    if (!screen_.isOpen()) return;
    if (heldEndingSignal() != 0) screen_.close();  // and the process ends
    pumpEvents(m, picture);
    if (!screen_.isOpen()) return;
    if (!screen_.show(picture)) throw PowerOff{};
}

// DOS's wait for a key: frames go on at each retrace, the window shows them
// and takes the keys, until one is in the keyboard buffer.
void Window::waitForKey(emu::Machine& m) {
    for (int frame = frames_.startFinalWait();; frame = frames_.nextWaitFrame()) {
        m.runToNextRetrace();
        recorder_.waitFrame(frame);
        if (!m.keys.empty()) return;
    }
}

int Window::run(int argc, char** argv) {
    // The real-time clock; ZOL.COM for the exit sequence; the hooks that
    // show the frames and take the window's events, taken off when the
    // session ends.
    const emu::Session session({.clock = emu::ClockMode::RealTime,
                                .hooks = {.programs = {{emu::noteProgram, zolComMain}}}});
    emu::Machine& m = session.machine();
    m.onFrame = [this, &m](const emu::Picture& picture) { onFrame(m, picture); };
    m.onModeSet = [this](uint8_t) { screen_.drawWhole(); };
    // The session's input, for --record and Ctrl+Alt+F5: the mouse driver's
    // reading at each poll, the keys as they go into the buffer.
    m.onKeyPoll = [this, &m] { recorder_.poll(frames_.poll(), m.mouseX, m.mouseY, m.mouseButtons); };
    m.onKeyStored = [this](uint16_t word) { recorder_.keyStored(word); };
    m.waitForKey = [this, &m] { waitForKey(m); };
    // What the programs write on the screen through DOS, also on standard
    // output, so that it stays readable once the window has gone.
    m.onConsoleLine = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    int status = 0;
    try {
        programMain(argc, argv);
    } catch (const emu::ProgramExit& e) {
        status = e.code;
    } catch (const PowerOff&) {
        status = 0;
    }
    if (recorder_.recording() && !recorder_.stop()) {
        std::fprintf(stderr, "zol3d: cannot write the session to %s\n", recorder_.path().c_str());
        if (status == 0) status = 1;
    }
    screen_.close();
    return status;
}

}  // namespace native

#include "native/window/window.h"

#include <cstdio>

#include "driver/driver.h"
#include "inside/line_probe.h"
#include "native/host/process.h"
#include "native/window/keys.h"
#include "native/window/screenshot.h"
#include "note/zolcom.h"

namespace native {

namespace {

// Thrown from a hook when the window is closed: the PC is switched off.
struct PowerOff {};

}  // namespace

Window::Window(const WindowOptions& options, int argc, char** argv)
    : options_(options),
      recorder_(sessionHeader(ZOL_VERSION, std::vector<std::string>(argv + 1, argv + argc),
                              options.scale * scaleUnitWidth, options.scale * scaleUnitHeight, options.fullscreen)) {}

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
        else recordingFailed();
        return;
    }
    // A recording that cannot start leaves nothing behind (recording.h):
    // the next press tries the same name again.
    std::string error;
    const std::string name = nextFreeName("txt", error);
    if (!name.empty() && recorder_.start(name, error, true)) {
        if (recorder_.keepsWholeSession())
            std::fprintf(stderr, "zol3d: %s: recording the session (Ctrl+Alt+F5 again stops)\n", name.c_str());
        else
            std::fprintf(stderr,
                         "zol3d: %s: recording the session, its own input from frame %d on, the frames before "
                         "bringing the logo to its state there (Ctrl+Alt+F5 again stops)\n",
                         name.c_str(), frames_.polls());
    } else
        std::fprintf(stderr, "zol3d: cannot record the session%s%s: %s\n", name.empty() ? "" : " to ", name.c_str(),
                     error.c_str());
}

// A recording that was written in part: said at once with the reason and
// the frames the file holds, and the session ends with status 1.
void Window::recordingFailed() {
    std::fprintf(stderr, "zol3d: cannot write the session to %s: %s; it holds frames 1 to %d\n",
                 recorder_.path().c_str(), recorder_.failure().c_str(), recorder_.recordedUpTo());
    recordingFailed_ = true;
}

// Ctrl+F5: the picture of the screen at once; with the inside view shown,
// its picture too, where the frame is done (where zol3d-capture writes the
// frame's pictures); with the PC stopped, both as it stands.
void Window::pictureOfTheScreen(emu::Machine& m, const emu::Picture& picture) {
    if (run_.stopped())
        writeScreenshots(m.scanOut(), inside_.shown() ? &inside_.picture() : nullptr, inside_.formName(),
                         frames_.shown(), linesSincePoll());
    else if (inside_.shown()) shotDue_ = true;
    else writeScreenshots(picture, nullptr, "", frames_.shown(), -1);
}

// The inside view's picture as it is now, to be shown.
void Window::showInside(const emu::Machine& m) {
    if (!inside_.shown()) return;
    inside_.draw(m);
    screen_.setInside(&inside_.picture(), inside_.changed(), inside_.drawnWhole());
}

// F12: hidden, the logical screen, plane by plane, hidden again.
void Window::cycleInside(emu::Machine& m) {
    inside_.cycle(m, frames_.shown());
    screen_.showInside(inside_.shown());
    if (!inside_.shown()) shotDue_ = false;
    showInside(m);
}

// A window key's action, at its press.
void Window::act(emu::Machine& m, WindowAction action, const emu::Picture& picture) {
    switch (action) {
    case WindowAction::FullScreen:
        screen_.toggleFullScreen();
        pointer_.keepPlace();
        break;
    case WindowAction::PictureOfTheScreen: pictureOfTheScreen(m, picture); break;
    case WindowAction::Recording: toggleRecording(); break;
    case WindowAction::InsideView: cycleInside(m); break;
    case WindowAction::Pause: run_.pause(); break;
    case WindowAction::StepFrame: run_.step(RunControl::Stop::Frame); break;
    case WindowAction::StepLine: run_.step(RunControl::Stop::Line); break;
    case WindowAction::StepAccess: run_.step(RunControl::Stop::Access); break;
    case WindowAction::Slower:
    case WindowAction::Faster:
        if (action == WindowAction::Slower ? run_.slower() : run_.faster()) {
            m.slowdown = run_.slowdown();
            m.restartWallClock();
        }
        break;
    }
    armHooks(m, false);
    updateTitle();
}

// A key pressed (or repeated) or let go in the window, to the emulated
// keyboard as the key in the same place on a PC's: its BIOS decides what,
// if anything, goes into the keyboard buffer. The window's own keys stay
// with the window.
void Window::keyEvent(emu::Machine& m, const SDL_KeyboardEvent& key, const emu::Picture& picture) {
    const WindowKeys::Taken taken = keys_.take(key);
    if (taken.pressed) act(m, taken.pressed->action, picture);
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
        pointer_.windowResized(screen_.window(), screen_.pictureArea(), m);
        break;
    case SDL_WINDOWEVENT_MOVED:  // the part of it the screen shows may change
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: screen_.drawWhole(); break;
    default: break;
    }
}

void Window::handle(emu::Machine& m, const SDL_Event& e, const emu::Picture& picture) {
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

// The events of one frame: read from the display once, then taken from
// SDL's queue without reading again (each SDL_PollEvent would).
void Window::pumpEvents(emu::Machine& m, const emu::Picture& picture) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(m, e, picture);
    if (screen_.destroyed()) throw PowerOff{};
    pointer_.endOfEvents(screen_.pictureArea(), m);
}

// At each retrace: the events, then the picture.
void Window::onFrame(emu::Machine& m, const emu::Picture& picture) {
    if (!screen_.isOpen()) return;
    if (heldEndingSignal() != 0) screen_.close();  // and the process ends
    armHooks(m, true);
    pumpEvents(m, picture);
    if (!screen_.isOpen()) return;
    if (!screen_.show(picture)) throw PowerOff{};
}

int Window::linesSincePoll() const { return static_cast<int>(inside::linesDrawn - linesAtPoll_); }

void Window::updateTitle() {
    screen_.setTitle(run_.title(frames_.shown(), stoppedInFrame_ ? linesSincePoll() : -1));
}

// The hooks of the places where a step stops: set when a step to them is on
// its way, and taken off again where a frame is done or at a retrace, never
// from a key taken while the PC is held in one of them (the hook running
// would be destroyed under it). A running PC pays for neither.
void Window::armHooks(emu::Machine& m, bool mayTakeOff) {
    const bool lines = run_.next() == RunControl::Stop::Line, accesses = run_.next() == RunControl::Stop::Access;
    if (lines && !watchingLines_) inside::onLineDrawn = [this, &m] { holdAt(m, Place::Line); };
    if (accesses && !watchingAccesses_) m.onAccess = [this, &m] { holdAt(m, Place::Access); };
    if (mayTakeOff && !lines && watchingLines_) inside::onLineDrawn = nullptr;
    if (mayTakeOff && !accesses && watchingAccesses_) m.onAccess = nullptr;
    watchingLines_ = lines || (watchingLines_ && !mayTakeOff);
    watchingAccesses_ = accesses || (watchingAccesses_ && !mayTakeOff);
}

// The PC stopped here, if the run control says so: the program waits in
// the call it made while the window takes its events, draws itself again
// where it needs to and carries out its keys, until one lets the PC go on.
// Its clock then follows the wall clock afresh, making up nothing.
void Window::holdAt(emu::Machine& m, Place place) {
    if (!run_.stopsAt(place)) return;
    stoppedInFrame_ = place == Place::Line || place == Place::Access;
    if (stoppedInFrame_) showInside(m);
    updateTitle();
    while (run_.stopped()) {
        if (heldEndingSignal() != 0) screen_.close();  // and the process ends
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100) == 1) handle(m, e, m.retracePicture);
        pumpEvents(m, m.retracePicture);
        if (!screen_.show(m.retracePicture)) throw PowerOff{};
    }
    stoppedInFrame_ = false;
    m.restartWallClock();
    updateTitle();
}

// Frame `frame` is done (a key poll, or a retrace of the final key wait):
// the inside view shows its picture, Ctrl+F5 pressed since takes its
// pictures, and the PC stops here if it is to.
void Window::frameDone(emu::Machine& m, int frame) {
    armHooks(m, true);
    showInside(m);
    if (shotDue_) {
        shotDue_ = false;
        writeScreenshots(m.scanOut(), &inside_.picture(), inside_.formName(), frame, -1);
    }
}

// A key poll of the logo: frame `shown` is done, the next begins. The
// session's recording takes the mouse driver's reading after a stop here,
// as the program reads it.
void Window::keyPoll(emu::Machine& m) {
    frameDone(m, frames_.shown());
    holdAt(m, Place::Poll);
    const int frame = frames_.poll();
    if (!recorder_.poll(frame, m.mouseX, m.mouseY, m.mouseButtons, logoStateOf(readProgramState()))) recordingFailed();
    linesAtPoll_ = inside::linesDrawn;
    inside_.begin(m, frame);
}

// DOS's wait for a key: frames go on at each retrace, the window shows them
// and takes the keys, until one is in the keyboard buffer.
void Window::waitForKey(emu::Machine& m) {
    recorder_.finalWait();
    const int first = frames_.startFinalWait();
    linesAtPoll_ = inside::linesDrawn;
    inside_.begin(m, first);
    for (int frame = first;; frame = frames_.nextWaitFrame()) {
        m.runToNextRetrace();
        frameDone(m, frame);
        holdAt(m, Place::WaitRetrace);
        if (!recorder_.waitFrame(frame)) recordingFailed();
        inside_.begin(m, frame + 1);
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
    // The frames as they are done, for the inside view, the stops and the
    // session's input (for --record and Ctrl+Alt+F5: the mouse driver's
    // reading at each poll, the keys as they go into the buffer).
    m.onKeyPoll = [this, &m] { keyPoll(m); };
    m.onKeyStored = [this](uint16_t word) { recorder_.keyStored(word); };
    m.waitForKey = [this, &m] { waitForKey(m); };
    // What the programs write on the screen through DOS, also on standard
    // output, so that it stays readable once the window has gone.
    m.onConsoleLine = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    if (options_.inside) inside_.cycle(m, 0);
    int status = 0;
    try {
        programMain(argc, argv);
    } catch (const emu::ProgramExit& e) {
        status = e.code;
    } catch (const PowerOff&) {
        status = 0;
    }
    inside::onLineDrawn = nullptr;
    if (recorder_.recording() && !recorder_.stop()) recordingFailed();
    if (recordingFailed_ && status == 0) status = 1;
    screen_.close();
    return status;
}

}  // namespace native

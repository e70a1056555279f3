// zol3d's window as a whole: the emulated PC's screen (screen.h), the
// pointer as its mouse (pointer.h), the keys to its keyboard (keys.h) but
// for the window's own (window_keys.h), the inside view beside the screen
// (inside_view.h), the PC stopped and stepped (run_control.h), and the
// session recorded as a capture script (recording.h). Everything runs on
// the main thread: frames are presented and events pumped from the
// vertical-retrace hook, and from the places where the PC is stopped;
// closing the window switches the PC off.
#pragma once

#include <cstdint>
#include <string>

#include "native/script/frame_numbering.h"
#include "native/window/inside_view.h"
#include "native/window/pointer.h"
#include "native/window/recording.h"
#include "native/window/run_control.h"
#include "native/window/screen.h"
#include "native/window/window_keys.h"
#include "native/window/window_options.h"
#include "platform/emu/emu.h"

namespace native {

class Window {
public:
    // argv: the program's arguments, its own name first.
    Window(const WindowOptions& options, int argc, char** argv);

    // --record: the session into its file from the start; false, after a
    // message, when it cannot be written.
    bool startRecording();
    // The window on the screen; false, after a message, when it cannot be.
    bool open() { return screen_.open(options_); }
    // The program on the machine, in the window, to its end or the window's
    // close: the status to end with.
    int run(int argc, char** argv);

private:
    using Place = RunControl::Place;

    void onFrame(emu::Machine& m, const emu::Picture& picture);
    void pumpEvents(emu::Machine& m, const emu::Picture& picture);
    void handle(emu::Machine& m, const SDL_Event& e, const emu::Picture& picture);
    void windowEvent(emu::Machine& m, const SDL_WindowEvent& e);
    void keyEvent(emu::Machine& m, const SDL_KeyboardEvent& key, const emu::Picture& picture);
    void act(emu::Machine& m, WindowAction action, const emu::Picture& picture);
    void toggleRecording();
    void recordingFailed();
    void pictureOfTheScreen(emu::Machine& m, const emu::Picture& picture);
    void cycleInside(emu::Machine& m);
    void showInside(const emu::Machine& m);

    void keyPoll(emu::Machine& m);
    void waitForKey(emu::Machine& m);
    void frameDone(emu::Machine& m, int frame);
    void holdAt(emu::Machine& m, Place place);
    void armHooks(emu::Machine& m, bool mayTakeOff);
    int linesSincePoll() const;
    void updateTitle();

    WindowOptions options_;
    Screen screen_;
    Pointer pointer_;
    WindowKeys keys_;
    // The session's input, kept from the start as a capture script; written
    // to a file from the start with --record, or on Ctrl+Alt+F5.
    SessionRecorder recorder_;
    FrameNumbering frames_;  // as zol3d-capture numbers them
    InsideView inside_;
    RunControl run_;
    bool stoppedInFrame_ = false;  // stopped after a line or an access, not where a frame is done
    uint64_t linesAtPoll_ = 0;     // the program's lines drawn up to the last key poll
    bool recordingFailed_ = false;  // a recording started was not written whole: status 1
    bool shotDue_ = false;         // Ctrl+F5 with the view shown: taken where the frame is done
    bool watchingLines_ = false, watchingAccesses_ = false;
};

}  // namespace native

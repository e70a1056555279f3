// zol3d's window as a whole: the emulated PC's screen (screen.h), the
// pointer as its mouse (pointer.h), the keys to its keyboard (keys.h) but
// for the window's own (window_keys.h), and the session recorded as a
// capture script (recording.h). Everything runs on the main thread: frames
// are presented and events pumped from the vertical-retrace hook; closing
// the window switches the PC off.
#pragma once

#include <string>

#include "native/script/frame_numbering.h"
#include "native/window/pointer.h"
#include "native/window/recording.h"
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
    void onFrame(emu::Machine& m, const emu::Picture& picture);
    void pumpEvents(emu::Machine& m, const emu::Picture& picture);
    void windowEvent(emu::Machine& m, const SDL_WindowEvent& e);
    void keyEvent(emu::Machine& m, const SDL_KeyboardEvent& key, const emu::Picture& picture);
    void act(WindowAction action, const emu::Picture& picture);
    void toggleRecording();
    void waitForKey(emu::Machine& m);

    WindowOptions options_;
    Screen screen_;
    Pointer pointer_;
    WindowKeys keys_;
    // The session's input, kept from the start as a capture script; written
    // to a file from the start with --record, or on Ctrl+Alt+F5.
    SessionRecorder recorder_;
    FrameNumbering frames_;  // as zol3d-capture numbers them
};

}  // namespace native

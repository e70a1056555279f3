// The process around the program: its standard descriptors and, for zol3d,
// its signals.
#pragma once

namespace native {

// Makes sure that descriptors 0, 1 and 2 are open, on /dev/null where they
// were closed, so that no file or connection opened later takes their
// place (an X connection or a frames.tsv as standard output would receive
// the lines of ZOL.COM's note). First thing in main: ends the process with
// status 1 if /dev/null cannot be opened.
void ensureStandardDescriptors();

// A program's text on standard output (its usage, its version), and the
// status to end with: 0 once all of it is written, or after a message on
// standard error 1 when it could not be (a full disk, a closed pipe).
int printOnStandardOutput(const char* program, const char* text);

// zol3d's signals, from here on:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT end the process by that signal
//   (its default action, so the status is 128 + its number); nothing more
//   of the program runs. While they are held (below) they are only noted.
//   One ignored when the program started (nohup) stays ignored.
// - SIGPIPE is ignored: a write to a closed pipe fails instead.
void handleSignals();

// While the window is open: an ending signal is only noted, and the frame
// hook closes the window before the process ends by it; if that has not
// happened half a second after the signal (the display does not answer),
// the process ends by it then, the window left to the X server.
void holdEndingSignals();
// The signal noted while held, or 0.
int heldEndingSignal();
// Back to ending at once; if a signal was noted meanwhile, the process ends
// by it now.
void releaseEndingSignals();

}  // namespace native

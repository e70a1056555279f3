// The process around the program: its standard descriptors and, for zol3d,
// its signals.
#pragma once

namespace native {

// Makes sure that descriptors 0, 1 and 2 are open, on /dev/null where they
// were closed, so that no file or connection opened later takes their
// place (an X connection as standard output would receive the final key's
// echo, a frames.tsv the interpreter's output). First thing in main: ends
// the process with status 1 if /dev/null cannot be opened.
void ensureStandardDescriptors();

// zol3d's signals, from here on:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT end the process by that signal
//   (its default action, so the status is 128 + its number), the terminal
//   restored first; nothing more of the program runs, not the interpreter
//   either. While they are held (below) they are only noted.
// - SIGPIPE does nothing: a write to a closed pipe fails instead.
// - SIGCONT puts the terminal back into the final key wait's character
//   mode when the wait is on (a shell's fg after Ctrl+Z restored its own).
// A signal ignored when the program started (nohup) stays ignored. These
// are handlers, not SIG_IGN, so that the programs the exit sequence runs
// start with every signal at its default action.
void handleSignals();

// While the window is open: an ending signal is only noted, and the frame
// hook closes the window before the process ends by it.
void holdEndingSignals();
// The signal noted while held, or 0.
int heldEndingSignal();
// Back to ending at once; if a signal was noted meanwhile, the process ends
// by it now.
void releaseEndingSignals();

}  // namespace native

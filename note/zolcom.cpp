// ZOL.COM: the logo program's sibling, a text-mode note on what ZOL3D does
// and how to start it. The logo program runs it through the command
// interpreter when it ends. The same source is ZOL.COM on DOS and the
// program of that name that the native build's emulated DOS knows.
#include "note/zolcom.h"

#include <cstdint>

#include "platform/platform.h"

namespace {

const char note[] =
    "ZOL3D shows the word ZOL as a turning wire-frame logo in 3-D.\r\n"
    "\r\n"
    "  Start it with the rotation step in radians:   ZOL3D 0.05\r\n"
    "  Any step but 0 up to 0.29 will do (0.3 is refused); a negative step turns the\r\n"
    "  logo the other way. Needs a 386 with a 387, a VGA and a mouse driver.\r\n"
    "\r\n"
    "  Move the mouse to turn the logo. Hold the left button to bring it\r\n"
    "  nearer, the right button to send it away. Any key ends it.\r\n";

}  // namespace

// To standard output (handle 1), so that the note can be redirected.
void zolComMain(int, char**) {
    dosWrite(1, note, sizeof note - 1);
    dosTerminate(0);
}

#if defined(ZOL_DOS)
// The run time's entry.
[[noreturn]] void programMain(int argc, char** argv) { zolComMain(argc, argv); }
#endif

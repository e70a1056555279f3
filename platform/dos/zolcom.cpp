// ZOL.COM: the logo program's sibling, a text-mode note on what ZOL3D does
// and how to start it. The logo program runs it through the command
// interpreter when it ends.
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

// INT 21h AH=40h to standard output, so that the note can be redirected.
void writeOut(const char* text, uint16_t length) {
    uint16_t ax = 0x4000;
    asm volatile("int $0x21"
                 : "+a"(ax), "+c"(length)
                 : "b"(uint16_t{1}), "d"(text)
                 : "memory", "cc");
}

}  // namespace

[[noreturn]] void programMain(int, char**) {
    writeOut(note, sizeof note - 1);
    dosTerminate(0);
}

// Inside the emulated PC: the text mode's part of the scan-out
// (Machine::scanOut, scan_out.cpp), in text_scan_out.cpp.
#pragma once

#include "platform/emu/machine.h"

namespace emu::vga {

// The text mode's picture: 720 x 400 (640 with 8-dot characters) as the
// CRTC's display end and character clock say, every byte written.
void scanOutText(const Machine& m, Picture& picture);

}  // namespace emu::vga

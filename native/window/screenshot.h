// The files the window's keys write into the current folder: Ctrl+F5's
// picture of the screen, and the free names zol3d-NNNN.EXTENSION that it
// and a recording (recording.h) take.
#pragma once

#include <string>

#include "platform/emu/emu.h"

namespace native {

// zol3d-NNNN.EXTENSION, the first number with no file (nor a link) of that
// name yet; empty when all are taken.
std::string nextFreeName(const char* extension);

// The picture on the screen, shown for frame `frame`, as zol3d-capture
// draws it (320 x 200, or the text screen's 720 x 400): an indexed PNG in a
// file made new, and a line on standard error that names it with the
// frame and the program's state, or why it could not be written.
void writeScreenshot(const emu::Picture& picture, int frame);

}  // namespace native

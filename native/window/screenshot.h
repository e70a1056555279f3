// The files the window's keys write into the current folder: Ctrl+F5's
// picture of the screen, and the free names zol3d-NNNN.EXTENSION that it
// and a recording (recording.h) take.
#pragma once

#include <string>

#include "platform/emu/emu.h"

namespace native {

// zol3d-NNNN.EXTENSION, the first number with no file (nor a link) of that
// name yet, nor of zol3d-NNNN`beside` when that is given. Empty when there
// is none, `error` then saying why: the system's words for what kept it
// from looking (as "Permission denied" in a folder without search
// permission), or "no free zol3d-NNNN.EXTENSION name" when all are taken.
std::string nextFreeName(const char* extension, std::string& error, const char* beside = nullptr);

// Ctrl+F5: the picture on the screen, shown for frame `frame`, as
// zol3d-capture draws it (320 x 200, or the text screen's 720 x 400): an
// indexed PNG in a file made new, and a line on standard error that names it
// with the frame and the program's state, or why it could not be written; a
// file that could not be written whole is removed again. With `inside`,
// beside it zol3d-NNNN-inside.png, the view's picture in the form `form`, as
// zol3d-capture --inside draws it, and the line names both; with the PC
// stopped (lines 0 or more) the line says after how many of the frame's
// lines.
void writeScreenshots(const emu::Picture& picture, const emu::RgbImage* inside, const char* form, int frame,
                      int lines);

}  // namespace native

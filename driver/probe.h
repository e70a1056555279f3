// A probe of the program's state, for the native front ends and the tests:
// what they show beside the picture of a frame (the view, the pages, the
// mouse reading), read from the program's globals in one place. Header
// only and included by no DOS source: ZOL3D.COM is the same without it.
#pragma once

#include <cstdint>

#include "driver/driver.h"
#include "render/render.h"
#include "vga/vga.h"

struct ProgramState {
    double angles[3];  // the view's rotation, radians
    int16_t viewDistance;
    int16_t lineColour;     // the colour the frame's lines are drawn in
    uint16_t bytesPerLine;  // the logical line in each plane
    uint16_t maxRows;       // the rows of a page (double-buffered) or of the window
    bool doubleBuffered;
    uint16_t pageBytes;          // double-buffered: a page's bytes in each plane; else 0
    uint16_t visiblePageOffset;  // where the page on the screen starts
    uint16_t hiddenPageOffset;   // where the page being drawn starts
    unsigned visiblePage;        // 0 or 1: which page is on the screen (0 single-buffered)
    MouseState mouse;            // the mouse driver's last reading
    float rotationStep;          // the step the logo turns by
    int16_t horizontalReference, verticalReference;  // the mouse position the next turn is taken from
};

inline ProgramState readProgramState() {
    ProgramState s{};
    for (int i = 0; i < 3; ++i) s.angles[i] = angles[i];
    s.viewDistance = viewDistance;
    s.lineColour = lineColourAt(viewDistance);
    s.bytesPerLine = bytesPerLine;
    s.maxRows = maxRows;
    s.doubleBuffered = doubleBufferOn != 0;
    s.pageBytes = s.doubleBuffered ? static_cast<uint16_t>(maxRows * bytesPerLine) : uint16_t{0};
    s.visiblePageOffset = visiblePageOffset;
    s.hiddenPageOffset = hiddenPageOffset;
    s.visiblePage = s.pageBytes != 0 ? visiblePageOffset / s.pageBytes : 0u;
    s.mouse = mouseState;
    s.rotationStep = rotationStep;
    s.horizontalReference = horizontalReference;
    s.verticalReference = verticalReference;
    return s;
}

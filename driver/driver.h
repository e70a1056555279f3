// The program driver: entry point, argument, frame loop, input, exit.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct MouseState {
    int16_t vertical;
    int16_t horizontal;
    uint16_t rightButton;
    uint16_t leftButton;
};
extern MouseState mouseState;

extern float rotationStep;
inline constexpr double rotationStepLimit = 0.3;
extern float zoomStep;
extern int16_t verticalReference;
extern int16_t horizontalReference;

void pollKeyboard();
void resetMouse();
// Whether the BIOS's display combination is a VGA's: it knows the call
// (AL 1Ah) and the active display is a VGA with a monochrome or colour
// monitor (07h, 08h).
inline bool isVga(DisplayCombination display) {
    return display.al == 0x1a && (display.active == 0x07 || display.active == 0x08);
}
// Runs the exit sequence unless the BIOS reports a VGA: on another adapter
// the display routines would wait for a retrace that its ports never show.
void requireVga();
void readMouse();
[[noreturn]] void quitToShell();

void initDisplay();

// What the program's start-up sets before the first frame, once: the zoom
// step and the mouse references here, the x translation and the viewport
// extents of the view state (render/render.h), whose load-time values never
// take part in drawing. The values are written here alone; startUp and
// initDisplay set them, and the tests read them here.
struct StartValues {
    float zoomStep;
    int16_t verticalReference;
    int16_t horizontalReference;
    float translationX;
    float viewportMaxX;
    float viewportMaxY;
};
inline constexpr StartValues startValues{9.0f, 100, 150, 10.0f, 359.0f, 299.0f};

// The program's start-up once the argument has passed, in this order: the
// mouse reset and the VGA check (either may run the exit sequence), the
// display (initDisplay), the grey palette, then the zoom step, the mouse
// references and the x translation of startValues. programMain runs it
// before its first frame; the tests and the benchmark start from it too.
void startUp();

// The first argument as the rotation step: decimal text rounded once to the
// nearest float (never by way of a double); a null argument gives 0.
float argumentToStep(const char* argument);
// True when the step is above the limit, zero (of either sign) or not a number.
bool stepRefused(float step);
// One frame's reaction to the mouse: at most one rotation step per axis
// against the references, and the zoom while a button is held.
void turnAndZoom();

// The program: argv[1] is the rotation step. Never returns.
[[noreturn]] void programMain(int argc, char** argv);

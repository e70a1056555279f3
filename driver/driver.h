// The program driver: entry point, argument, frame loop, input, exit.
#pragma once

#include <cstdint>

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
// Runs the exit sequence unless the BIOS reports a VGA: on another adapter
// the display routines would wait for a retrace that its ports never show.
void requireVga();
void readMouse();
[[noreturn]] void quitToShell();

void initDisplay();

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

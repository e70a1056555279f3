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
extern float zoomStep;
extern int16_t verticalReference;
extern int16_t horizontalReference;

void pollKeyboard();
void resetMouse();
void readMouse();
[[noreturn]] void quitToShell();

void initDisplay();

// The program: argv[1] is the rotation step. Never returns.
[[noreturn]] void programMain(int argc, char** argv);

// Start-up and the frame loop.
#include "driver/driver.h"

#include "render/render.h"
#include "vga/vga.h"

float rotationStep;
float zoomStep;
int16_t verticalReference;
int16_t horizontalReference;

void initDisplay() {
    setUnchainedMode(0, 360);  // mode 0 always has a parameter block
    setupDoubleBuffer(360);
    viewportMaxX = 359.0f;
    viewportMaxY = 299.0f;
}

// The sums are worked out in extended precision and stored as doubles
// (rounded through memory, see roundedToDouble), the zoom in floating point
// and truncated back; written in long double so that both builds produce the
// same bits.
void turnAndZoom() {
    if (mouseState.vertical < verticalReference) {
        verticalReference = mouseState.vertical;
        angles[2] = roundedToDouble(static_cast<long double>(angles[2]) + rotationStep);
    }
    if (mouseState.vertical > verticalReference) {
        verticalReference = mouseState.vertical;
        angles[2] = roundedToDouble(static_cast<long double>(angles[2]) - rotationStep);
    }
    if (mouseState.horizontal > horizontalReference) {
        horizontalReference = mouseState.horizontal;
        angles[0] = roundedToDouble(static_cast<long double>(angles[0]) + rotationStep);
    }
    if (mouseState.horizontal < horizontalReference) {
        horizontalReference = mouseState.horizontal;
        angles[0] = roundedToDouble(static_cast<long double>(angles[0]) - rotationStep);
    }
    if (mouseState.rightButton == 255 && viewDistance > 0) {
        viewDistance = static_cast<int16_t>(static_cast<long double>(viewDistance) - zoomStep);
    }
    if (mouseState.leftButton == 255 && viewDistance < 700) {
        viewDistance = static_cast<int16_t>(static_cast<long double>(viewDistance) + zoomStep);
    }
}

void programMain(int argc, char** argv) {
    rotationStep = argumentToStep(argc > 1 ? argv[1] : nullptr);
    if (stepRefused(rotationStep)) {
        quitToShell();
    }
    resetMouse();
    initDisplay();
    setGreyPalette();
    zoomStep = 9.0f;
    verticalReference = 100;
    horizontalReference = 150;
    translationX = 10.0f;
    for (;;) {
        pollKeyboard();
        readMouse();
        turnAndZoom();
        renderFrame();
    }
}

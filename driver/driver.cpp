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
    viewportMaxX = startValues.viewportMaxX;
    viewportMaxY = startValues.viewportMaxY;
}

void startUp() {
    resetMouse();
    requireVga();
    initDisplay();
    setGreyPalette();
    zoomStep = startValues.zoomStep;
    verticalReference = startValues.verticalReference;
    horizontalReference = startValues.horizontalReference;
    translationX = startValues.translationX;
}

namespace {

// One rotation step of angle when the mouse has moved along an axis since the
// last frame, then the new position as the reference. The step is added when
// the position rose and risingAdds is true, or fell and it is false, and
// subtracted otherwise (x - s and x + (-s) are the same sum).
void turnTowards(int16_t position, int16_t& reference, double& angle, bool risingAdds) {
    if (position == reference) {
        return;
    }
    const bool adds = (position > reference) == risingAdds;
    reference = position;
    const Extended step = adds ? rotationStep : -rotationStep;
    angle = roundedToDouble(static_cast<Extended>(angle) + step);
}

}  // namespace

// The sums are worked out in extended precision and stored as doubles
// (rounded through memory, see roundedToDouble), the zoom in floating point
// and truncated back; written in Extended so that both builds produce the
// same bits. Up the screen turns angle 2 forward, to the right angle 0.
void turnAndZoom() {
    turnTowards(mouseState.vertical, verticalReference, angles[2], false);
    turnTowards(mouseState.horizontal, horizontalReference, angles[0], true);
    if (mouseState.rightButton == 255 && viewDistance > 0) {
        viewDistance = static_cast<int16_t>(static_cast<Extended>(viewDistance) - zoomStep);
    }
    if (mouseState.leftButton == 255 && viewDistance < 700) {
        viewDistance = static_cast<int16_t>(static_cast<Extended>(viewDistance) + zoomStep);
    }
}

void programMain(int argc, char** argv) {
    rotationStep = argumentToStep(argc > 1 ? argv[1] : nullptr);
    if (stepRefused(rotationStep)) {
        quitToShell();
    }
    startUp();
    for (;;) {
        pollKeyboard();
        readMouse();
        turnAndZoom();
        renderFrame();
    }
}

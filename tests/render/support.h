// Helpers shared by the renderer's tests: putting a view into the view state
// and projecting one point through the renderer's own routines.
#pragma once

#include "render/render.h"
#include "tests/render/reference.h"

namespace support {

inline void applyView(const reference::View& view) {
    for (int i = 0; i < 3; ++i) {
        angles[i] = view.angles[i];
    }
    viewDistance = view.distance;
    translationX = view.translation[0];
    translationY = view.translation[1];
    translationZ = view.translation[2];
    viewportMaxX = view.viewportMax[0];
    viewportMaxY = view.viewportMax[1];
}

// Runs projectPoint and mapToViewport the way renderFrame does for one point
// (updateTrig must have run for the current angles).
inline ScreenPoint projectAndMap(float x, float y, float z) {
    workPoint = WorkPoint{x, y, z};
    projectPoint();
    mapToViewport();
    return screenPoint;
}

}  // namespace support

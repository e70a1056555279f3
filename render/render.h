// The logo renderer: model, view state, rotation and projection, frames.
#pragma once

#include <cstdint>

struct LogoSegment {
    int16_t x1, y1, z1;
    int16_t x2, y2, z2;
};

extern const LogoSegment logoSegments[];
extern const int16_t logoSegmentCount;

// View state.
extern double angles[3];
extern int16_t viewDistance;
extern float translationX;
extern float translationY;
extern float translationZ;
extern float viewportMaxX;
extern float viewportMaxY;

// Rotation and projection working state.
struct WorkPoint {
    float x, y, z;
};
struct ScreenPoint {
    int16_t x, y;
};
extern double sines[3];
extern double cosines[3];
extern WorkPoint workPoint;
extern ScreenPoint screenPoint;
extern float scaleX;
extern float scaleY;

void updateTrig();
void projectPoint();
void mapToViewport();

void renderFrame();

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

// The intermediate values p, q and r of projectPoint, each stored as a float.
extern float tempP;
extern float tempQ;
extern float tempR;
// Constants of the mapping from projected coordinates to the viewport.
extern const int16_t virtualCentreX;
extern const int16_t virtualCentreY;
extern const int16_t virtualMaxX;
extern const int16_t virtualMaxY;

// v rounded to single or double precision, through memory: on the x87 a
// plain conversion may leave the unrounded value in a register, and the
// compiler may read that back in place of the stored one (as it may without
// -ffloat-store, which costs far more code). The volatile store rounds, and
// the load gives back exactly the stored value.
inline float roundedToFloat(long double v) {
    volatile float stored = static_cast<float>(v);
    return stored;
}
inline double roundedToDouble(long double v) {
    volatile double stored = static_cast<double>(v);
    return stored;
}

// v rounded to the nearest integer, halfway cases to the even neighbour; a
// NaN or a value whose rounded result does not fit in 16 bits gives -32768
// (as an x87 integer store does). It takes the rounding of the x87 control
// word, which renderFrame sets to nearest for the whole frame.
int16_t nearest(long double v);

void updateTrig();
void projectPoint();
void mapToViewport();

// Frame state: the current segment's first end point in pixels and the
// index of the segment being drawn.
extern ScreenPoint lineStart;
extern int16_t segmentIndex;

// Draws one frame under its own x87 control word (64-bit precision, round
// to nearest) and puts the caller's back before it returns.
void renderFrame();

// The logo renderer: model, view state, rotation and projection, frames.
#pragma once

#include <cstdint>

#include "render/extended.h"

struct LogoSegment {
    int16_t x1, y1, z1;
    int16_t x2, y2, z2;
};

extern const LogoSegment logoSegments[];
extern const int16_t logoSegmentCount;

// The program's state is global, in static storage, set when it loads: plain
// routines over static state, without arguments and results, as the
// program is designed. The driver changes the view between frames, the
// renderer's routines hand each point on through workPoint and screenPoint,
// and each step of the projection is stored into its own variable, which is
// what rounds it once (see roundedToDouble below). In the real-mode build
// each routine addresses fixed memory, with nothing passed on the 16-bit
// stack; the tests and the x87 witness read the same variables to check
// each step. What the start-up sets before the first frame is written in
// one place, startUp and startValues in driver/driver.h.

// View state.
extern double angles[3];
extern int16_t viewDistance;
// The colour a frame's lines are drawn in at a view distance: nearer is
// brighter, as the grey palette maps colour n to grey level n. Division
// truncates toward zero, so small negative distances give 0.
inline int16_t lineColourAt(int16_t distance) { return static_cast<int16_t>(distance / 15); }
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

// v rounded to double precision, through memory: on the x87 a plain
// conversion may leave the unrounded value in a register, and the compiler
// may read that back in place of the stored one (as it may without
// -ffloat-store, which costs far more code). The volatile store rounds, and
// the load gives back exactly the stored value. (The projection stores its
// floats in the same spirit, straight into its variables.)
inline double roundedToDouble(Extended v) {
    volatile double stored = static_cast<double>(v);
    return stored;
}

// nearest(v): v rounded to the nearest integer, halfway cases to the even
// neighbour; a NaN or a value whose rounded result does not fit in 16 bits
// gives -32768 (as an x87 integer store does). On the x87 it takes the
// rounding of the control word, which renderFrame sets to nearest for the
// whole frame. storeNearest stores it into `to` itself, with no copy in
// between.
#if ZOL_X87_EXTENDED
// Rounded results from -32768 to 32767 come from v in [-32768.5, 32767.5)
// (-32768.5 goes to the even -32768); v is compared with both ends first,
// and NaN fails both comparisons. A 387 would store -32768 for the others
// by itself, but DOSBox's FPU wraps them, so they never reach the store.
inline constexpr float nearestLow = -32768.5f;
inline constexpr float nearestHigh = 32767.5f;
[[gnu::always_inline]] inline void storeNearest(int16_t& to, long double v) {
    // After fcom, C0 (bit 0 of AH) is set when v is below the operand or
    // when the two are unordered.
    asm("fcoms %[low]\n\t"
        "fnstsw %%ax\n\t"
        "testb $1, %%ah\n\t"
        "jnz 1f\n\t"
        "fcoms %[high]\n\t"
        "fnstsw %%ax\n\t"
        "testb $1, %%ah\n\t"
        "jz 1f\n\t"
        "fistps %[to]\n\t"
        "jmp 2f\n"
        "1:\n\t"
        "fstp %%st(0)\n\t"
        "movw $-32768, %[to]\n"
        "2:"
        : [to] "=m"(to)
        : "t"(v), [low] "m"(nearestLow), [high] "m"(nearestHigh)
        : "ax", "cc", "st");
}
#else
// The software type's store is the 387's: ties to even, -32768 for the rest.
inline void storeNearest(int16_t& to, Extended v) { to = v.nearestInt16(); }
#endif
inline int16_t nearest(Extended v) {
    int16_t whole;
    storeNearest(whole, v);
    return whole;
}

void updateTrig();
void projectPoint();
void mapToViewport();

// Frame state: the current segment's first end point in pixels and the
// index of the segment being drawn.
extern ScreenPoint lineStart;
extern int16_t segmentIndex;

// Draws one frame under its own rounding (the x87 control word at 64-bit
// precision and round to nearest; natively the SSE unit's rounding to
// nearest too) and puts the caller's back before it returns.
void renderFrame();

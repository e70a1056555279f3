// View state, rotation and projection.
//
// Every step is written as one expression in Extended (80-bit extended
// precision: the x87's long double natively on x86 and in the real-mode
// build, render/extended.h) and stored into its float, double or 16-bit
// destination, so that each step is rounded once,
// when stored, and the next step reads the stored value. Floats are stored
// through store() below, conversions to 16-bit integers through
// storeNearest(), never through a truncating cast.
#include "render/render.h"

#include "platform/platform.h"

double angles[3] = {5.68319, 6.28319, 5.79778};
int16_t viewDistance = 500;
float translationX = 25.0f;
float translationY = 0.0f;
float translationZ = -210.0f;
float viewportMaxX = 319.0f;
float viewportMaxY = 199.0f;

double sines[3] = {0, 0, 0};
double cosines[3] = {0, 0, 0};
WorkPoint workPoint = {0, 0, 0};
ScreenPoint screenPoint = {0, 0};
float tempP = 0;
float tempQ = 0;
float tempR = 0;
float scaleX = 0;
float scaleY = 0;

extern const int16_t virtualCentreX = 399;
extern const int16_t virtualCentreY = 299;
extern const int16_t virtualMaxX = 799;
// Not twice virtualCentreY plus one: the vertical scale is smaller than the
// horizontal one on purpose.
extern const int16_t virtualMaxY = 899;

// All three sines first, then the three cosines, every frame afresh.
void updateTrig() {
    for (int16_t axis = 0; axis < 3; ++axis) {
        sines[axis] = sine(angles[axis]);
    }
    for (int16_t axis = 0; axis < 3; ++axis) {
        cosines[axis] = cosine(angles[axis]);
    }
}

namespace {

// Stores v into `to`, rounded to its type, and then has the compiler forget
// what it holds in registers: each later step reads the stored value from
// memory (on the x87 the unrounded one would otherwise stay in a register
// and be read in its place), and the sines, cosines and translations are
// taken from memory by the instructions that use them, rather than kept on
// the x87's eight registers and spilled as 80-bit values.
template <typename T>
inline void store(T& to, Extended v) {
    to = static_cast<T>(v);
    asm volatile("" : "+m"(to) : : "memory");
}

}  // namespace

void projectPoint() {
    using Ext = Extended;
    // Mirror in x, then turn in the x-z plane, the x-y plane and the y-z
    // plane, then place the point in front of the eye.
    store(workPoint.x, -static_cast<Ext>(workPoint.x));
    store(tempP, workPoint.x * static_cast<Ext>(cosines[0]) - workPoint.z * static_cast<Ext>(sines[0]));
    store(tempQ, workPoint.x * static_cast<Ext>(sines[0]) + workPoint.z * static_cast<Ext>(cosines[0]));
    store(workPoint.x, (tempP * static_cast<Ext>(cosines[1]) + workPoint.y * static_cast<Ext>(sines[1])) + translationX);
    store(tempR, workPoint.y * static_cast<Ext>(cosines[1]) - tempP * static_cast<Ext>(sines[1]));
    store(workPoint.z, (tempQ * static_cast<Ext>(cosines[2]) - tempR * static_cast<Ext>(sines[2])) + translationZ);
    store(workPoint.y, (tempR * static_cast<Ext>(cosines[2]) + tempQ * static_cast<Ext>(sines[2])) + translationY);

    // Perspective division: the product first, then the quotient.
    storeNearest(screenPoint.x, static_cast<Ext>(workPoint.x) * viewDistance / workPoint.z);
    storeNearest(screenPoint.y, static_cast<Ext>(workPoint.y) * viewDistance / workPoint.z);
}

namespace {

// a + b stored as a 16-bit integer: the sum of two integers is exact, so
// nearest() of it is the sum itself where it fits and -32768 where it does
// not, worked out here in integers.
int16_t storedSum(int16_t a, int16_t b) {
    const int32_t sum = int32_t{a} + b;
    return sum < -32768 || sum > 32767 ? int16_t{-32768} : static_cast<int16_t>(sum);
}

}  // namespace

void mapToViewport() {
    using Ext = Extended;
    screenPoint.x = storedSum(screenPoint.x, virtualCentreX);
    screenPoint.y = storedSum(screenPoint.y, virtualCentreY);
    store(scaleX, static_cast<Ext>(viewportMaxX) / virtualMaxX);
    store(scaleY, static_cast<Ext>(viewportMaxY) / virtualMaxY);
    storeNearest(screenPoint.x, static_cast<Ext>(screenPoint.x) * scaleX);
    storeNearest(screenPoint.y, static_cast<Ext>(screenPoint.y) * scaleY);
}

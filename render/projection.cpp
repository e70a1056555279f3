// View state, rotation and projection.
//
// Every step is written as one expression in long double (80-bit extended
// precision on x87, both natively and in the real-mode build) and stored into
// its float, double or 16-bit destination, so that each step is rounded once,
// when stored, and the next step reads the stored value. Floats are rounded
// through roundedToFloat, conversions to 16-bit integers through nearest(),
// never through a truncating cast.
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

int16_t nearest(long double v) {
    // Rounded results from -32768 to 32767 come from v in [-32768.5, 32767.5);
    // -32768.5 goes to the even -32768. NaN fails both comparisons. A 387
    // would store -32768 for the others by itself, but DOSBox's FPU wraps
    // them, so they never reach the store.
    if (!(v >= -32768.5L && v < 32767.5L)) {
        return -32768;
    }
    // An integer store rounds as the control word says: to nearest, ties to
    // even, under renderFrame.
    int16_t whole;
    asm("fistps %0" : "=m"(whole) : "t"(v) : "st");
    return whole;
}

// All three sines first, then the three cosines, every frame afresh.
void updateTrig() {
    for (int16_t axis = 0; axis < 3; ++axis) {
        sines[axis] = sine(angles[axis]);
    }
    for (int16_t axis = 0; axis < 3; ++axis) {
        cosines[axis] = cosine(angles[axis]);
    }
}

void projectPoint() {
    using Ext = long double;
    const Ext s0 = sines[0], s1 = sines[1], s2 = sines[2];
    const Ext c0 = cosines[0], c1 = cosines[1], c2 = cosines[2];

    // Mirror in x, then turn in the x-z plane, the x-y plane and the y-z
    // plane, then place the point in front of the eye.
    workPoint.x = roundedToFloat(-static_cast<Ext>(workPoint.x));
    tempP = roundedToFloat(workPoint.x * c0 - workPoint.z * s0);
    tempQ = roundedToFloat(workPoint.x * s0 + workPoint.z * c0);
    workPoint.x = roundedToFloat((tempP * c1 + workPoint.y * s1) + translationX);
    tempR = roundedToFloat(workPoint.y * c1 - tempP * s1);
    workPoint.z = roundedToFloat((tempQ * c2 - tempR * s2) + translationZ);
    workPoint.y = roundedToFloat((tempR * c2 + tempQ * s2) + translationY);

    // Perspective division: the product first, then the quotient.
    screenPoint.x = nearest(static_cast<Ext>(workPoint.x) * viewDistance / workPoint.z);
    screenPoint.y = nearest(static_cast<Ext>(workPoint.y) * viewDistance / workPoint.z);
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
    using Ext = long double;
    screenPoint.x = storedSum(screenPoint.x, virtualCentreX);
    screenPoint.y = storedSum(screenPoint.y, virtualCentreY);
    scaleX = roundedToFloat(static_cast<Ext>(viewportMaxX) / virtualMaxX);
    scaleY = roundedToFloat(static_cast<Ext>(viewportMaxY) / virtualMaxY);
    screenPoint.x = nearest(static_cast<Ext>(screenPoint.x) * scaleX);
    screenPoint.y = nearest(static_cast<Ext>(screenPoint.y) * scaleY);
}

// An independent projection for the tests, written straight from the
// formulas: every step in long double, each result rounded when it is stored
// (floats by the hardware conversion, integers by nearbyintl in the
// round-to-nearest mode, with the x87's -32768 for values that do not fit).
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace reference {

struct View {
    double angles[3];
    int16_t distance;
    float translation[3];
    float viewportMax[2];
};

// The values in force while frames are drawn.
inline View drawingView(double a0, double a1, double a2, int16_t distance) {
    return View{{a0, a1, a2}, distance, {10.0f, 0.0f, -210.0f}, {359.0f, 299.0f}};
}

struct Projection {
    float p, q, r;
    float X, Y, Z;
    int16_t projectedX, projectedY;  // relative to the view axis
    float scaleX, scaleY;
    int16_t column, row;
};

inline int16_t toInt16(long double v) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(v);
    std::fesetround(saved);
    if (std::isnan(rounded) || rounded < -32768.0L || rounded > 32767.0L) {
        return -32768;
    }
    return static_cast<int16_t>(rounded);
}

inline Projection project(const View& view, float x, float y, float z) {
    using L = long double;
    const L s0 = std::sin(view.angles[0]), c0 = std::cos(view.angles[0]);
    const L s1 = std::sin(view.angles[1]), c1 = std::cos(view.angles[1]);
    const L s2 = std::sin(view.angles[2]), c2 = std::cos(view.angles[2]);
    Projection out{};
    const float mx = static_cast<float>(-static_cast<L>(x));
    out.p = static_cast<float>(static_cast<L>(mx) * c0 - static_cast<L>(z) * s0);
    out.q = static_cast<float>(static_cast<L>(mx) * s0 + static_cast<L>(z) * c0);
    out.X = static_cast<float>(out.p * c1 + static_cast<L>(y) * s1 + view.translation[0]);
    out.r = static_cast<float>(static_cast<L>(y) * c1 - out.p * s1);
    out.Z = static_cast<float>(out.q * c2 - out.r * s2 + view.translation[2]);
    out.Y = static_cast<float>(out.r * c2 + out.q * s2 + view.translation[1]);
    out.projectedX = toInt16(static_cast<L>(out.X) * view.distance / out.Z);
    out.projectedY = toInt16(static_cast<L>(out.Y) * view.distance / out.Z);
    const int16_t shiftedX = toInt16(static_cast<L>(out.projectedX) + 399);
    const int16_t shiftedY = toInt16(static_cast<L>(out.projectedY) + 299);
    out.scaleX = static_cast<float>(static_cast<L>(view.viewportMax[0]) / 799);
    out.scaleY = static_cast<float>(static_cast<L>(view.viewportMax[1]) / 899);
    out.column = toInt16(shiftedX * static_cast<L>(out.scaleX));
    out.row = toInt16(shiftedY * static_cast<L>(out.scaleY));
    return out;
}

}  // namespace reference

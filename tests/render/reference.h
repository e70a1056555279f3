// Two computations of the projection for the tests, and the views they take.
//
// prescribedSteps: the steps of the projection written out from their
// formulas in their prescribed order, every step in the x87's extended
// precision (X87 below) and each result rounded when it is stored (floats by
// the conversion, integers by nearbyintl in the round-to-nearest mode, with
// the x87's -32768 for values that do not fit). That order and rounding are prescribed, and
// the renderer's code is written the same way, so the two agree bit for bit:
// a test that compares with it pins the value of every step (a step kept
// unrounded, rounded twice or in another mode shows), but it derives nothing.
//
// composed: an independent derivation of the pixel a point lands on. The
// mirror and the three turns composed as one matrix in 113-bit arithmetic
// (__float128 on x86, long double where that is IEEE binary128, as on ARM64)
// from the sines and cosines the frame uses, then the translation, the
// perspective division and the viewport mapping, each integer rounding done
// on the nearly exact value. The renderer rounds every step to a float
// instead, which moves a projected value by at most about 1e-4 in the
// logo's range, so where a rounding comes within 1e-3 of its halfway point
// either neighbour is taken as right.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "driver/driver.h"
#include "render/render.h"

namespace reference {

// The x87's extended precision for the reference's steps: long double where
// it is the x87's format, also when the renderer's steps are forced into
// software (so that the hardware checks the software there); elsewhere
// there is no x87, and the steps are the software type's, which its own
// tests prove equal to the x87 on x86.
#if (defined(__i386__) || defined(__x86_64__)) && __LDBL_MANT_DIG__ == 64
using X87 = long double;
inline long double toLongDouble(long double v) { return v; }
inline long double fromLongDouble(long double v) { return v; }
#else
static_assert(__LDBL_MANT_DIG__ == 113, "long double holds every extended value exactly");
using X87 = SoftExtended;
// The value itself: binary128 holds every extended value.
inline long double toLongDouble(SoftExtended v) {
    const bool negative = (v.signAndExponent() & 0x8000) != 0;
    const int field = v.signAndExponent() & 0x7FFF;
    long double magnitude;
    if (field == 0x7FFF) {
        magnitude = v.significand() == uint64_t{1} << 63 ? std::numeric_limits<long double>::infinity()
                                                         : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // The significand's 64 bits scaled: bit 63 is worth 2^(field - 16383),
        // and a field of 0 (zero and subnormals) has the exponent of 1.
        magnitude = std::ldexp(static_cast<long double>(v.significand()), (field == 0 ? 1 : field) - 16383 - 63);
    }
    return negative ? -magnitude : magnitude;
}
// The extended value nearest to v, ties to even (within the extended
// range: what the tests write as long double constants and their x87
// neighbours).
inline SoftExtended fromLongDouble(long double v) {
    const uint16_t sign = std::signbit(v) ? 0x8000 : 0;
    if (std::isnan(v)) return SoftExtended::fromBits(static_cast<uint16_t>(sign | 0x7FFF), uint64_t{3} << 62);
    if (std::isinf(v)) return SoftExtended::fromBits(static_cast<uint16_t>(sign | 0x7FFF), uint64_t{1} << 63);
    if (v == 0) return SoftExtended::fromBits(sign, 0);
    int exponent = 0;
    std::frexp(v, &exponent);  // |v| in [2^(exponent - 1), 2^exponent)
    // The significand's 64 bits, fewer for a subnormal (field 0, whose
    // bit 63 is worth 2^-16382 as in field 1).
    const int field = exponent - 1 + 16383 < 1 ? 0 : exponent - 1 + 16383;
    const long double scaled = std::ldexp(std::fabs(v), 63 - ((field == 0 ? 1 : field) - 16383));
    long double whole = std::floor(scaled);
    const long double rest = scaled - whole;
    if (rest > 0.5L || (rest == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
    int rounded = field;
    if (whole == 0x1p64L) {  // rounded up into the next binade
        whole = 0x1p63L;
        ++rounded;
    } else if (field == 0 && whole == 0x1p63L) {  // a subnormal rounded up to the smallest normal
        rounded = 1;
    }
    return SoftExtended::fromBits(static_cast<uint16_t>(sign | rounded), static_cast<uint64_t>(whole));
}
#endif

struct View {
    double angles[3];
    int16_t distance;
    float translation[3];
    float viewportMax[2];
};

// The view state as the program loads it, read before main runs, that is
// before any test changes it.
inline const View loadedView{{angles[0], angles[1], angles[2]},
                             viewDistance,
                             {translationX, translationY, translationZ},
                             {viewportMaxX, viewportMaxY}};

// The values in force while frames are drawn: the x translation and the
// viewport extents that the program's start-up sets, the translation in y
// and z that it loads with and never changes.
inline View drawingView(double a0, double a1, double a2, int16_t distance) {
    return View{{a0, a1, a2},
                distance,
                {startValues.translationX, loadedView.translation[1], loadedView.translation[2]},
                {startValues.viewportMaxX, startValues.viewportMaxY}};
}

// The view of the first frame: the angles and distance as loaded.
inline View firstFrameView() {
    return drawingView(loadedView.angles[0], loadedView.angles[1], loadedView.angles[2], loadedView.distance);
}

struct Projection {
    float p, q, r;
    float X, Y, Z;
    int16_t projectedX, projectedY;  // relative to the view axis
    float scaleX, scaleY;
    int16_t column, row;
};

// The renderer's extended type holding v (rounded to it where v is a long
// double of more precision).
inline Extended toExtended(long double v) {
#if (defined(__i386__) || defined(__x86_64__)) && __LDBL_MANT_DIG__ == 64
    return Extended(v);
#else
    return fromLongDouble(v);
#endif
}

// The next extended value after v toward `toward`, as a long double: the
// x87's nextafterl (on a long double of more precision, the neighbour at
// the x87's spacing, 64 significant bits, subnormals below 2^-16382).
inline long double x87Next(long double v, long double toward) {
#if (defined(__i386__) || defined(__x86_64__)) && __LDBL_MANT_DIG__ == 64
    return std::nextafter(v, toward);
#else
    if (std::isnan(v) || std::isnan(toward) || v == toward) return toward;
    if (v == 0) return std::copysign(0x1p-16445L, toward);
    const bool up = toward > v;
    const int exponent = std::ilogb(v);
    long double spacing = std::ldexp(1.0L, (exponent < -16382 ? -16382 : exponent) - 63);
    // Toward zero from a power of two the next binade's spacing is half.
    if (up != (v > 0) && std::fabs(v) == std::ldexp(1.0L, exponent) && exponent > -16382) spacing /= 2;
    return up ? v + spacing : v - spacing;
#endif
}

inline int16_t toInt16(long double v);
#if !((defined(__i386__) || defined(__x86_64__)) && __LDBL_MANT_DIG__ == 64)
inline int16_t toInt16(X87 v) { return toInt16(toLongDouble(v)); }
#endif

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

inline Projection prescribedSteps(const View& view, float x, float y, float z) {
    using L = X87;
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

// The pixel of composed(): the columns and rows it can be. Where a rounding
// on the way comes within 1e-3 of its halfway point, both neighbours are
// possible, and so a column or a row may be one of two.
struct Pixel {
    long long columnLow, columnHigh, rowLow, rowHigh;
    bool decided() const { return columnLow == columnHigh && rowLow == rowHigh; }
    bool holds(long long column, long long row) const {
        return column >= columnLow && column <= columnHigh && row >= rowLow && row <= rowHigh;
    }
};

inline Pixel composed(const View& view, float x, float y, float z) {
#if defined(__i386__) || defined(__x86_64__)
    using Q = __float128;
#else
    using Q = long double;
#endif
    const auto floorQ = [](Q v) {
        auto whole = static_cast<long long>(v);  // toward zero
        if (static_cast<Q>(whole) > v) {
            --whole;
        }
        return whole;
    };
    // The integers v can round to: the nearest one, or both neighbours of a
    // value near a halfway point.
    struct Range {
        long long low, high;
    };
    const auto rounded = [&](Q v) {
        const long long below = floorQ(v);
        const Q off = v - below - static_cast<Q>(0.5);
        if (off > static_cast<Q>(-1e-3) && off < static_cast<Q>(1e-3)) return Range{below, below + 1};
        return off < 0 ? Range{below, below} : Range{below + 1, below + 1};
    };

    // The doubles updateTrig stores; then the mirror and the x-z, x-y and
    // y-z turns as matrices acting on (x, y, z).
    const Q s0 = std::sin(view.angles[0]), c0 = std::cos(view.angles[0]);
    const Q s1 = std::sin(view.angles[1]), c1 = std::cos(view.angles[1]);
    const Q s2 = std::sin(view.angles[2]), c2 = std::cos(view.angles[2]);
    const Q mirror[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Q turnXZ[3][3] = {{c0, 0, -s0}, {0, 1, 0}, {s0, 0, c0}};
    const Q turnXY[3][3] = {{c1, s1, 0}, {-s1, c1, 0}, {0, 0, 1}};
    const Q turnYZ[3][3] = {{1, 0, 0}, {0, c2, s2}, {0, -s2, c2}};
    const auto times = [](const Q (&a)[3][3], const Q (&b)[3][3], Q (&out)[3][3]) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
            }
        }
    };
    Q m1[3][3], m2[3][3], m[3][3];
    times(turnXZ, mirror, m1);
    times(turnXY, m1, m2);
    times(turnYZ, m2, m);
    const Q point[3] = {x, y, z};
    Q turned[3];
    for (int i = 0; i < 3; ++i) {
        turned[i] = m[i][0] * point[0] + m[i][1] * point[1] + m[i][2] * point[2];
    }
    const Q X = turned[0] + view.translation[0];
    const Q Y = turned[1] + view.translation[1];
    const Q Z = turned[2] + view.translation[2];
    const Q projectedX = X * view.distance / Z;
    const Q projectedY = Y * view.distance / Z;
    // The scales are floats in the renderer too: the float nearest to each
    // quotient.
    const Q scaleX = static_cast<float>(static_cast<long double>(view.viewportMax[0]) / 799);
    const Q scaleY = static_cast<float>(static_cast<long double>(view.viewportMax[1]) / 899);
    // The viewport mapping grows with the projected value, so the lowest
    // and the highest projected value give the ends of each range.
    const Range px = rounded(projectedX), py = rounded(projectedY);
    return Pixel{rounded(static_cast<Q>(px.low + 399) * scaleX).low,
                 rounded(static_cast<Q>(px.high + 399) * scaleX).high,
                 rounded(static_cast<Q>(py.low + 299) * scaleY).low,
                 rounded(static_cast<Q>(py.high + 299) * scaleY).high};
}

}  // namespace reference

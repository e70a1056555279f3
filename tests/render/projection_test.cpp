// Rotation, projection and the viewport mapping, against fixed cases and an
// independent computation of every step.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

#include "render/render.h"
#include "tests/render/display_fakes.h"
#include "tests/render/reference.h"
#include "tests/render/support.h"

namespace {

// Read before main runs, that is before any test changes them.
const double loadSines[3] = {sines[0], sines[1], sines[2]};
const double loadCosines[3] = {cosines[0], cosines[1], cosines[2]};

// A pin: the values the program loads with are given, not derived, and the
// other tests take them from the program (reference::loadedView). The
// angles are the nearest doubles to these decimals.
TEST(ViewState, LoadTimeValuesPinned) {
    const reference::View& loaded = reference::loadedView;
    const double pinnedAngles[3] = {5.68319, 6.28319, 5.79778};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.angles[i], pinnedAngles[i]) << i;
        EXPECT_EQ(loadSines[i], 0.0) << i;
        EXPECT_EQ(loadCosines[i], 0.0) << i;
    }
    EXPECT_EQ(loaded.distance, 500);
    EXPECT_EQ(loaded.translation[0], 25.0f);
    EXPECT_EQ(loaded.translation[1], 0.0f);
    EXPECT_EQ(loaded.translation[2], -210.0f);
    EXPECT_EQ(loaded.viewportMax[0], 319.0f);
    EXPECT_EQ(loaded.viewportMax[1], 199.0f);
    EXPECT_EQ(virtualCentreX, 399);
    EXPECT_EQ(virtualCentreY, 299);
    EXPECT_EQ(virtualMaxX, 799);
    EXPECT_EQ(virtualMaxY, 899);
}

// ---- nearest ----------------------------------------------------------------

struct NearestCase {
    long double value;
    int16_t expected;
};

const long double inf = std::numeric_limits<long double>::infinity();

const NearestCase nearestCases[] = {
    {0.0L, 0},
    {-0.0L, 0},
    {0.5L, 0},
    {1.5L, 2},
    {2.5L, 2},
    {-0.5L, 0},
    {-1.5L, -2},
    {-2.5L, -2},
    {-3.5L, -4},
    {reference::x87Next(0.5L, 1.0L), 1},
    {reference::x87Next(0.5L, 0.0L), 0},
    {reference::x87Next(-2.5L, -3.0L), -3},
    {reference::x87Next(-2.5L, 0.0L), -2},
    {2.25L, 2},
    {-7.75L, -8},
    {181.52L, 182},
    {32767.0L, 32767},
    {32767.49L, 32767},
    {32766.5L, 32766},
    {32767.5L, -32768},     // rounds to 32768, which does not fit
    {40000.0L, -32768},     // does not wrap to -25536
    {-32768.0L, -32768},
    {-32767.5L, -32768},
    {-32768.5L, -32768},    // rounds to the even -32768, which fits
    {-32769.0L, -32768},
    {1e30L, -32768},
    {-1e30L, -32768},
    {inf, -32768},
    {-inf, -32768},
    {std::numeric_limits<long double>::quiet_NaN(), -32768},
    {-std::numeric_limits<long double>::quiet_NaN(), -32768},
};

// nearest rounds as the x87 control word says; renderFrame sets it to
// nearest for the frame (its own test runs it in every rounding mode), and
// round to nearest is also what the tests run in.
TEST(Nearest, TiesToEvenAndMinus32768OutOfRange) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    for (const NearestCase& c : nearestCases) {
        EXPECT_EQ(nearest(reference::toExtended(c.value)), c.expected) << "value " << static_cast<double>(c.value);
    }
}

// NaN and values that no rounding brings into the 16-bit range give -32768
// in every rounding mode: the check that keeps them from the integer store
// does not depend on the mode.
TEST(Nearest, Minus32768OutOfRangeInEveryRoundingMode) {
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const int saved = std::fegetround();
    for (int mode : modes) {
        for (const NearestCase& c : nearestCases) {
            if (!std::isnan(c.value) && std::fabs(c.value) < 32769.0L) {
                continue;
            }
            std::fesetround(mode);
            const int16_t got = nearest(reference::toExtended(c.value));
            std::fesetround(saved);
            EXPECT_EQ(got, -32768) << "value " << static_cast<double>(c.value) << " mode " << mode;
        }
    }
}

TEST(Nearest, AgreesWithRoundToNearestEvenOnDenseValues) {
    // Every quarter and a value either side of it, from -400 to 400: the range
    // the projection produces.
    for (int quarter = -1600; quarter <= 1600; ++quarter) {
        const long double v = quarter / 4.0L;
        for (long double probe : {reference::x87Next(v, -inf), v, reference::x87Next(v, inf)}) {
            ASSERT_EQ(nearest(reference::toExtended(probe)), reference::toInt16(probe)) << static_cast<double>(probe);
        }
    }
}

// ---- updateTrig ---------------------------------------------------------------

TEST(UpdateTrig, TakesSineAndCosineOfTheFullAngle) {
    const double cases[][3] = {
        {0.0, 0.0, 0.0},
        {reference::loadedView.angles[0], reference::loadedView.angles[1], reference::loadedView.angles[2]},
        {-1.25, 3.0, 100.5},
        {1000.3, -2000.7, 6.28319 * 4000},  // never reduced to one turn first
    };
    for (const auto& a : cases) {
        angles[0] = a[0];
        angles[1] = a[1];
        angles[2] = a[2];
        updateTrig();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(sines[i], std::sin(a[i])) << "angle " << a[i];
            EXPECT_EQ(cosines[i], std::cos(a[i])) << "angle " << a[i];
        }
    }
    // The middle angle's turn is all but nil at its load-time value.
    angles[1] = reference::loadedView.angles[1];
    updateTrig();
    EXPECT_LT(std::fabs(sines[1]), 1e-5);
    EXPECT_GT(cosines[1], 1.0 - 1e-10);
}

// The order of the machine's calls, as the recording fakes saw them: the
// three sines, then the three cosines, each of its own angle.
TEST(UpdateTrig, TakesTheThreeSinesFirstThenTheThreeCosines) {
    angles[0] = 0.25;
    angles[1] = -1.5;
    angles[2] = 1000.75;
    fakes::reset();
    updateTrig();
    using fakes::Trig;
    const std::vector<fakes::TrigCall> want = {
        {Trig::Sine, 0.25},   {Trig::Sine, -1.5},   {Trig::Sine, 1000.75},
        {Trig::Cosine, 0.25}, {Trig::Cosine, -1.5}, {Trig::Cosine, 1000.75},
    };
    EXPECT_EQ(fakes::trigCalls, want);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sines[i], std::sin(angles[i])) << i;
        EXPECT_EQ(cosines[i], std::cos(angles[i])) << i;
    }
    fakes::reset();
}

// ---- projectPoint and mapToViewport --------------------------------------------

struct PointCase {
    const char* what;
    float point[3];
    int16_t distance;
    int16_t projectedX, projectedY;
    int16_t column, row;
};

TEST(Projection, FixedCasesAtAnglesZero) {
    const PointCase cases[] = {
        {"negative model y lands below the axis", {12, -7, 5}, 500, 5, 17, 182, 105},
        {"the origin at 500", {0, 0, 0}, 500, -24, 0, 168, 99},
        {"the origin at 707", {0, 0, 0}, 707, -34, 0, 164, 99},
        {"-2.5 rounds to -2", {-15, 0, 0}, 21, -2, 0, 178, 99},
        {"-3.5 rounds to -4", {-25, 0, 0}, 21, -4, 0, 177, 99},
        {"distance 0 is the view axis", {-85, 40, 10}, 0, 0, 0, 179, 99},
    };
    support::applyView(reference::drawingView(0, 0, 0, 0));
    updateTrig();
    for (const PointCase& c : cases) {
        viewDistance = c.distance;
        workPoint = WorkPoint{c.point[0], c.point[1], c.point[2]};
        projectPoint();
        EXPECT_EQ(screenPoint.x, c.projectedX) << c.what;
        EXPECT_EQ(screenPoint.y, c.projectedY) << c.what;
        mapToViewport();
        EXPECT_EQ(screenPoint.x, c.column) << c.what;
        EXPECT_EQ(screenPoint.y, c.row) << c.what;
    }
    EXPECT_EQ(scaleX, static_cast<float>(359.0 / 799.0));
    EXPECT_EQ(scaleY, static_cast<float>(299.0 / 899.0));
}

// mapToViewport alone, at the ends of the 16-bit range: a sum with the
// virtual centre that does not fit is stored as -32768, as nearest() stores
// any result out of range, and then scaled. Scales 0.44931164 and 0.33259177.
TEST(Projection, CentreSumsThatDoNotFitGiveMinus32768) {
    struct Case {
        int16_t x, y;
        int16_t column, row;
    };
    const Case cases[] = {
        {32368, 32468, 14723, 10898},     // sums 32767: 14722.59, 10898.03
        {32369, 32469, -14723, -10898},   // sums 32768 do not fit: -32768 x the scales
        {32767, 32767, -14723, -10898},
        {-32768, -32768, -14544, -10799}, // sums -32369 and -32469
        {-400, -300, 0, 0},               // sums -1: -0.45 and -0.33
    };
    support::applyView(reference::drawingView(0, 0, 0, 500));
    for (const Case& c : cases) {
        screenPoint = ScreenPoint{c.x, c.y};
        mapToViewport();
        EXPECT_EQ(screenPoint.x, c.column) << c.x;
        EXPECT_EQ(screenPoint.y, c.row) << c.y;
    }
}

// Turns worked out by hand, for the point (12, -7, 5) at distance 500:
// quarter and half turns, whose sines and cosines are 0 and 1 or -1 but
// for the doubles' last bits, and a turn whose sine and cosine are 0.6 and
// 0.8. The mirrored point is (-12, -7, 5); each line gives the turned and
// placed point (X, Y, Z), the projection X*500/Z and Y*500/Z, and the
// column and row (projection plus 399 and 299, times 359/799 and 299/899).
TEST(Projection, TurnsWorkedOutByHand) {
    const double quarter = std::acos(-1.0) / 2;
    const double half = std::acos(-1.0);
    const double threeFourFive = std::atan2(0.6, 0.8);
    struct Case {
        const char* what;
        double angles[3];
        int16_t column, row;
    };
    const Case cases[] = {
        // x-z quarter turn: (p, q) = (-z, x) = (-5, -12); X = -5 + 10, Y = -7,
        // Z = -12 - 210 = -222; -11.26 and 15.77 round to -11 and 16;
        // 388 x 0.4493 = 174.33, 315 x 0.3326 = 104.77.
        {"quarter turn in x-z", {quarter, 0, 0}, 174, 105},
        // x-y quarter turn: X = y + 10 = 3, r = -p = 12, Z = 5 - 210 = -205,
        // Y = r = 12: -7.32 and -29.27; 392 x 0.4493 = 176.13, 270 x 0.3326 = 89.80.
        {"quarter turn in x-y", {0, quarter, 0}, 176, 90},
        // y-z quarter turn: X = -12 + 10 = -2, Z = -r - 210 = 7 - 210 = -203,
        // Y = q = 5: 4.93 and -12.32; 404 x 0.4493 = 181.52, 287 x 0.3326 = 95.45.
        {"quarter turn in y-z", {0, 0, quarter}, 182, 95},
        // x-z half turn: (p, q) = (12, -5): X = 22, Y = -7, Z = -215: -51.16
        // and 16.28; 348 x 0.4493 = 156.36, 315 x 0.3326 = 104.77.
        {"half turn in x-z", {half, 0, 0}, 156, 105},
        // 0.6 and 0.8: p = -12 x 0.8 - 5 x 0.6 = -12.6, q = -12 x 0.6 + 5 x 0.8
        // = -3.2: X = -2.6, Y = -7, Z = -213.2: 6.10 and 16.42;
        // 405 x 0.4493 = 181.97, 315 x 0.3326 = 104.77.
        {"0.6 and 0.8 in x-z", {threeFourFive, 0, 0}, 182, 105},
        // All three quarter turns: (p, q) = (-5, -12); X = y + 10 = 3,
        // r = -p = 5; Z = -r - 210 = -215, Y = q = -12: -6.98 and 27.91;
        // 392 x 0.4493 = 176.13, 327 x 0.3326 = 108.76.
        {"quarter turns in all three", {quarter, quarter, quarter}, 176, 109},
    };
    for (const Case& c : cases) {
        support::applyView(reference::drawingView(c.angles[0], c.angles[1], c.angles[2], 500));
        updateTrig();
        const ScreenPoint got = support::projectAndMap(12, -7, 5);
        EXPECT_EQ(got.x, c.column) << c.what;
        EXPECT_EQ(got.y, c.row) << c.what;
    }
}

// The renderer against the independent derivation (reference::composed),
// for random angles, corners of the model and distances the driver can
// reach: the very pixel where the derivation decides it, one of its two
// neighbours in the few cases near a halfway point.
TEST(Projection, AgreesWithTheComposedTurnsInHighPrecision) {
    std::mt19937 random(31337);
    std::uniform_real_distribution<double> angle(-50.0, 50.0);
    std::uniform_int_distribution<int> steps(-56, 23), corner(0, 2 * logoSegmentCount - 1);
    int decided = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const auto distance = static_cast<int16_t>(500 + 9 * steps(random));
        const reference::View view = reference::drawingView(angle(random), angle(random), angle(random), distance);
        const int k = corner(random);
        const LogoSegment& s = logoSegments[k / 2];
        const float x = k % 2 ? s.x2 : s.x1, y = k % 2 ? s.y2 : s.y1, z = k % 2 ? s.z2 : s.z1;
        const reference::Pixel want = reference::composed(view, x, y, z);
        decided += want.decided();
        support::applyView(view);
        updateTrig();
        const ScreenPoint got = support::projectAndMap(x, y, z);
        ASSERT_TRUE(want.holds(got.x, got.y))
            << "trial " << trial << ": " << got.x << ", " << got.y << " not in columns " << want.columnLow << "-"
            << want.columnHigh << ", rows " << want.rowLow << "-" << want.rowHigh;
    }
    EXPECT_GT(decided, 19000);
}

TEST(Projection, AtAnglesZeroXGoesRightYGoesUpLargerZIsNearer) {
    support::applyView(reference::drawingView(0, 0, 0, 500));
    updateTrig();
    const ScreenPoint left = support::projectAndMap(-40, 0, 0);
    const ScreenPoint right = support::projectAndMap(40, 0, 0);
    const ScreenPoint low = support::projectAndMap(0, -30, 0);
    const ScreenPoint high = support::projectAndMap(0, 30, 0);
    const ScreenPoint back = support::projectAndMap(60, 35, 0);
    const ScreenPoint front = support::projectAndMap(60, 35, 10);
    EXPECT_LT(left.x, right.x);
    EXPECT_LT(high.y, low.y);
    // Nearer the eye, the same x and y lie farther from the centre.
    const ScreenPoint centre = support::projectAndMap(0, 0, 0);
    EXPECT_GT(front.x - centre.x, back.x - centre.x);
    EXPECT_GT(centre.y - front.y, centre.y - back.y);
}

TEST(Projection, ModelOriginStaysPutWhateverTheAngles) {
    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> angle(-50.0, 50.0);
    for (int trial = 0; trial < 200; ++trial) {
        support::applyView(reference::drawingView(angle(random), angle(random), angle(random), 500));
        updateTrig();
        ScreenPoint at500 = support::projectAndMap(0, 0, 0);
        viewDistance = 707;
        ScreenPoint at707 = support::projectAndMap(0, 0, 0);
        ASSERT_EQ(at500.x, 168) << trial;
        ASSERT_EQ(at500.y, 99) << trial;
        ASSERT_EQ(at707.x, 164) << trial;
        ASSERT_EQ(at707.y, 99) << trial;
    }
}

// A pin of every step: the renderer's routines against the prescribed steps
// (reference::prescribedSteps), bit for bit, for random angles (growing well
// past one turn), points of the model's bounds, on and off the grid, and
// distances the driver can reach.
TEST(Projection, EveryStepPinnedForRandomAnglesAndPoints) {
    std::mt19937 random(7031);
    std::uniform_real_distribution<double> angle(-300.0, 300.0);
    std::uniform_int_distribution<int> gridX(-17, 14), gridY(-7, 8), gridZ(0, 1), steps(-56, 23);
    std::uniform_real_distribution<float> offGrid(-60.0f, 60.0f);
    for (int trial = 0; trial < 20000; ++trial) {
        const int16_t distance = static_cast<int16_t>(500 + 9 * steps(random));
        const reference::View view = reference::drawingView(angle(random), angle(random), angle(random), distance);
        float x, y, z;
        if (trial % 2 == 0) {
            x = static_cast<float>(5 * gridX(random));
            y = static_cast<float>(5 * gridY(random));
            z = static_cast<float>(10 * gridZ(random));
        } else {
            x = offGrid(random);
            y = offGrid(random);
            z = offGrid(random) / 6;
        }
        const reference::Projection want = reference::prescribedSteps(view, x, y, z);

        support::applyView(view);
        updateTrig();
        workPoint = WorkPoint{x, y, z};
        projectPoint();
        const std::string where = "trial " + std::to_string(trial);
        ASSERT_EQ(tempP, want.p) << where;
        ASSERT_EQ(tempQ, want.q) << where;
        ASSERT_EQ(tempR, want.r) << where;
        ASSERT_EQ(workPoint.x, want.X) << where;
        ASSERT_EQ(workPoint.y, want.Y) << where;
        ASSERT_EQ(workPoint.z, want.Z) << where;
        ASSERT_EQ(screenPoint.x, want.projectedX) << where;
        ASSERT_EQ(screenPoint.y, want.projectedY) << where;
        mapToViewport();
        ASSERT_EQ(scaleX, want.scaleX) << where;
        ASSERT_EQ(scaleY, want.scaleY) << where;
        ASSERT_EQ(screenPoint.x, want.column) << where;
        ASSERT_EQ(screenPoint.y, want.row) << where;
    }
}

// The ends that decide a rounding: points whose projection lies exactly
// halfway between two integers. Searched over grid points and small
// distances at angles 0, where the quotients are often exact.
TEST(Projection, ExactHalvesFoundOnTheGridRoundToEven) {
    int halves = 0;
    for (int16_t distance = 1; distance <= 60; ++distance) {
        const reference::View view = reference::drawingView(0, 0, 0, distance);
        support::applyView(view);
        updateTrig();
        for (int gx = -17; gx <= 14; ++gx) {
            const float x = static_cast<float>(5 * gx);
            const reference::Projection want = reference::prescribedSteps(view, x, 0, 0);
            const long double exact = static_cast<long double>(want.X) * distance / want.Z;
            const ScreenPoint got = support::projectAndMap(x, 0, 0);
            ASSERT_EQ(got.x, want.column) << "distance " << distance << " x " << x;
            if (exact - std::floor(exact) == 0.5L) {
                ++halves;
                workPoint = WorkPoint{x, 0, 0};
                projectPoint();
                EXPECT_EQ(screenPoint.x % 2, 0) << "distance " << distance << " x " << x;
                EXPECT_EQ(std::fabs(screenPoint.x - exact), 0.5L);
            }
        }
    }
    EXPECT_GT(halves, 2);  // the search did meet ties (-2.5 and -3.5 at 21 among them)
}

TEST(Projection, NegativeDistanceMirrorsThroughTheViewAxis) {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> angle(-20.0, 20.0);
    for (int trial = 0; trial < 300; ++trial) {
        const double a0 = angle(random), a1 = angle(random), a2 = angle(random);
        for (int k = 0; k < logoSegmentCount; ++k) {
            const LogoSegment& s = logoSegments[k];
            const float x = s.x1, y = s.y1, z = s.z1;
            for (const int16_t distance : {int16_t{4}, int16_t{13}, int16_t{500}}) {
                support::applyView(reference::drawingView(a0, a1, a2, distance));
                updateTrig();
                workPoint = WorkPoint{x, y, z};
                projectPoint();
                const ScreenPoint positive = screenPoint;
                viewDistance = static_cast<int16_t>(-distance);
                workPoint = WorkPoint{x, y, z};
                projectPoint();
                ASSERT_EQ(screenPoint.x, -positive.x);
                ASSERT_EQ(screenPoint.y, -positive.y);
            }
            // At -4 the whole logo shrinks to a few pixels around the centre.
            viewDistance = -4;
            const ScreenPoint tiny = support::projectAndMap(x, y, z);
            ASSERT_LE(std::abs(tiny.x - 179), 2);
            ASSERT_LE(std::abs(tiny.y - 99), 2);
        }
    }
}

}  // namespace

// Rotation, projection and the viewport mapping, against fixed cases and an
// independent computation of every step.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

#include "render/render.h"
#include "tests/render/reference.h"
#include "tests/render/support.h"

namespace {

// Read before main runs, that is before any test changes the view state.
const double loadAngles[3] = {angles[0], angles[1], angles[2]};
const int16_t loadViewDistance = viewDistance;
const float loadTranslation[3] = {translationX, translationY, translationZ};
const float loadViewport[2] = {viewportMaxX, viewportMaxY};
const double loadSines[3] = {sines[0], sines[1], sines[2]};
const double loadCosines[3] = {cosines[0], cosines[1], cosines[2]};

TEST(ViewState, LoadTimeValues) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loadAngles[i], support::initialAngles[i]) << i;
        EXPECT_EQ(loadSines[i], 0.0) << i;
        EXPECT_EQ(loadCosines[i], 0.0) << i;
    }
    EXPECT_EQ(loadViewDistance, 500);
    EXPECT_EQ(loadTranslation[0], 25.0f);
    EXPECT_EQ(loadTranslation[1], 0.0f);
    EXPECT_EQ(loadTranslation[2], -210.0f);
    EXPECT_EQ(loadViewport[0], 319.0f);
    EXPECT_EQ(loadViewport[1], 199.0f);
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
    {std::nextafter(0.5L, 1.0L), 1},
    {std::nextafter(0.5L, 0.0L), 0},
    {std::nextafter(-2.5L, -3.0L), -3},
    {std::nextafter(-2.5L, 0.0L), -2},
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
        EXPECT_EQ(nearest(c.value), c.expected) << "value " << static_cast<double>(c.value);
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
            const int16_t got = nearest(c.value);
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
        for (long double probe : {std::nextafter(v, -inf), v, std::nextafter(v, inf)}) {
            ASSERT_EQ(nearest(probe), reference::toInt16(probe)) << static_cast<double>(probe);
        }
    }
}

// ---- updateTrig ---------------------------------------------------------------

TEST(UpdateTrig, TakesSineAndCosineOfTheFullAngle) {
    const double cases[][3] = {
        {0.0, 0.0, 0.0},
        {support::initialAngles[0], support::initialAngles[1], support::initialAngles[2]},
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
    angles[1] = support::initialAngles[1];
    updateTrig();
    EXPECT_LT(std::fabs(sines[1]), 1e-5);
    EXPECT_GT(cosines[1], 1.0 - 1e-10);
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

// Every step of the renderer's routines against the independent computation,
// for random angles (growing well past one turn), points of the model's
// bounds, on and off the grid, and distances the driver can reach.
TEST(Projection, EveryStepMatchesTheFormulasForRandomAnglesAndPoints) {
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
        const reference::Projection want = reference::project(view, x, y, z);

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
            const reference::Projection want = reference::project(view, x, 0, 0);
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

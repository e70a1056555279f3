// One frame's reaction to the mouse (rotation against the references, zoom
// while a button is held) and the reading of the mouse into MouseState.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/emu/emu.h"
#include "tests/common/fresh_machine.h"
#include "render/render.h"

namespace {

// Starts every case from the program's start-up (zoom step 9, references
// 100 and 150), with angles and a step whose sums are exact.
class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::freshMachine();
        startUp();
        angles[0] = 1.0;
        angles[1] = 6.28319;
        angles[2] = 2.0;
        viewDistance = 500;
        rotationStep = 0.25f;
        mouseState = MouseState{startValues.verticalReference, startValues.horizontalReference, 0, 0};
    }
    void frame(int16_t vertical, int16_t horizontal, uint16_t right = 0, uint16_t left = 0) {
        mouseState = MouseState{vertical, horizontal, right, left};
        turnAndZoom();
    }
};

struct MoveCase {
    const char* name;
    int16_t vertical, horizontal;
    int verticalSteps;    // +1: angles[2] raised by one step, -1 lowered
    int horizontalSteps;  // +1: angles[0] raised by one step, -1 lowered
};

class OneMove : public FrameTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(OneMove, TakesAtMostOneStepPerAxis) {
    const MoveCase& c = GetParam();
    for (float step : {0.25f, -1.0f}) {
        SetUp();
        rotationStep = step;
        frame(c.vertical, c.horizontal);
        EXPECT_EQ(angles[2], 2.0 + c.verticalSteps * static_cast<double>(step)) << "step " << step;
        EXPECT_EQ(angles[0], 1.0 + c.horizontalSteps * static_cast<double>(step)) << "step " << step;
        EXPECT_EQ(angles[1], 6.28319);
        EXPECT_EQ(viewDistance, 500);
        // the reading becomes the reference of each axis that moved
        EXPECT_EQ(verticalReference, c.vertical);
        EXPECT_EQ(horizontalReference, c.horizontal);
        // held still afterwards: no further turn
        frame(c.vertical, c.horizontal);
        EXPECT_EQ(angles[2], 2.0 + c.verticalSteps * static_cast<double>(step));
        EXPECT_EQ(angles[0], 1.0 + c.horizontalSteps * static_cast<double>(step));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, OneMove,
    testing::Values(MoveCase{"still", 100, 150, 0, 0}, MoveCase{"upOne", 99, 150, 1, 0},
                    MoveCase{"upFar", -32768, 150, 1, 0}, MoveCase{"downOne", 101, 150, -1, 0},
                    MoveCase{"downFar", 32767, 150, -1, 0}, MoveCase{"rightOne", 100, 151, 0, 1},
                    MoveCase{"rightFar", 100, 639, 0, 1}, MoveCase{"leftOne", 100, 149, 0, -1},
                    MoveCase{"leftFar", 100, -32768, 0, -1}, MoveCase{"upLeft", 0, 0, 1, -1},
                    MoveCase{"downRight", 199, 638, -1, 1}),
    [](const testing::TestParamInfo<MoveCase>& p) { return std::string(p.param.name); });

TEST_F(FrameTest, EachStepIsTheStepStoredAsDoubleSum) {
    // 0.1f is not 0.1: the angle moves by the single-precision value, widened.
    rotationStep = 0.1f;
    frame(50, 200);
    EXPECT_EQ(angles[2], 2.0 + static_cast<double>(0.1f));
    EXPECT_EQ(angles[0], 1.0 + static_cast<double>(0.1f));
    EXPECT_NE(angles[0], 1.1);
}

TEST_F(FrameTest, BackAndForthTurnsBackAndForth) {
    frame(90, 160);   // up, right
    frame(95, 155);   // down and left of the new references
    frame(95, 155);   // still
    EXPECT_EQ(angles[2], 2.0);
    EXPECT_EQ(angles[0], 1.0);
    EXPECT_EQ(verticalReference, 95);
    EXPECT_EQ(horizontalReference, 155);
}

// Zoom while a button is held: the values a run of frames passes through.
std::vector<int16_t> holdButtons(uint16_t right, uint16_t left, int frames) {
    std::vector<int16_t> seen;
    for (int i = 0; i < frames; ++i) {
        mouseState = MouseState{verticalReference, horizontalReference, right, left};
        turnAndZoom();
        seen.push_back(viewDistance);
    }
    return seen;
}

TEST_F(FrameTest, RightButtonZoomsOutToMinusFourAndStops) {
    const std::vector<int16_t> seen = holdButtons(255, 0, 80);
    EXPECT_EQ(seen[0], 491);
    EXPECT_EQ(seen[1], 482);
    // 56 steps of 9 lead from 500 to -4; the bound is tested before the step
    EXPECT_EQ(seen[53], 14);
    EXPECT_EQ(seen[54], 5);
    EXPECT_EQ(seen[55], -4);
    for (size_t i = 1; i < 56; ++i) EXPECT_EQ(seen[i - 1] - seen[i], 9) << i;
    for (size_t i = 55; i < seen.size(); ++i) EXPECT_EQ(seen[i], -4) << i;
    EXPECT_EQ(angles[0], 1.0);
    EXPECT_EQ(angles[2], 2.0);
}

TEST_F(FrameTest, LeftButtonZoomsInTo707AndStops) {
    const std::vector<int16_t> seen = holdButtons(0, 255, 40);
    EXPECT_EQ(seen[0], 509);
    // 23 steps: ..., 689, 698, 707
    EXPECT_EQ(seen[20], 689);
    EXPECT_EQ(seen[21], 698);
    EXPECT_EQ(seen[22], 707);
    for (size_t i = 1; i < 23; ++i) EXPECT_EQ(seen[i] - seen[i - 1], 9) << i;
    for (size_t i = 22; i < seen.size(); ++i) EXPECT_EQ(seen[i], 707) << i;
}

struct BothCase {
    int16_t from;
    int16_t after;  // after one frame with both buttons down
};

class BothButtons : public FrameTest, public testing::WithParamInterface<BothCase> {};

TEST_P(BothButtons, DecreaseAndIncreaseInOneFrame) {
    viewDistance = GetParam().from;
    frame(100, 150, 255, 255);
    EXPECT_EQ(viewDistance, GetParam().after);
}

// From a positive value both apply and cancel; from zero or below only the
// increase applies; at 707 the decrease to 698 lets the increase back in.
INSTANTIATE_TEST_SUITE_P(Values, BothButtons,
                         testing::Values(BothCase{500, 500}, BothCase{5, 5}, BothCase{-4, 5},
                                         BothCase{0, 9}, BothCase{707, 707}, BothCase{698, 698},
                                         BothCase{1, 1}));

TEST_F(FrameTest, ZoomTruncatesTowardZero) {
    // a step that is not a whole number: 500 - 2.5 = 497.5 -> 497; -4 + 2.5 = -1.5 -> -1
    zoomStep = 2.5f;
    frame(100, 150, 255, 0);
    EXPECT_EQ(viewDistance, 497);
    viewDistance = -4;
    frame(100, 150, 0, 255);
    EXPECT_EQ(viewDistance, -1);
}

TEST_F(FrameTest, OnlyTheValue255CountsAsHeld) {
    frame(100, 150, 1, 254);
    EXPECT_EQ(viewDistance, 500);
}

// readMouse on the emulated mouse driver: buttons word to the two fields,
// positions to the signed fields.
struct MouseCase {
    uint16_t buttons;
    uint16_t right, left;
};

class ReadMouse : public testing::TestWithParam<MouseCase> {};

TEST_P(ReadMouse, TakesButtonsAndPosition) {
    const emu::Session session;
    session.machine().setMouse(417, 123, GetParam().buttons);
    mouseState = MouseState{-1, -1, 7, 7};
    readMouse();
    EXPECT_EQ(mouseState.horizontal, 417);
    EXPECT_EQ(mouseState.vertical, 123);
    EXPECT_EQ(mouseState.rightButton, GetParam().right);
    EXPECT_EQ(mouseState.leftButton, GetParam().left);
}

// bit 0 left, bit 1 right, bit 2 (middle) ignored
INSTANTIATE_TEST_SUITE_P(Buttons, ReadMouse,
                         testing::Values(MouseCase{0, 0, 0}, MouseCase{1, 0, 255}, MouseCase{2, 255, 0},
                                         MouseCase{3, 255, 255}, MouseCase{4, 0, 0},
                                         MouseCase{5, 0, 255}, MouseCase{6, 255, 0},
                                         MouseCase{7, 255, 255}));

}  // namespace

// The probe of the program's state: what it reads after the start-up, a
// frame and a page flip, against the emulated PC's memory and registers
// where they show the same thing.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "driver/driver.h"
#include "driver/probe.h"
#include "platform/emu/emu.h"
#include "render/render.h"
#include "vga/vga.h"

namespace {

// The colours in one page's bytes of all four planes.
std::set<uint8_t> coloursIn(const emu::Machine& m, uint16_t offset, uint16_t bytes) {
    std::set<uint8_t> colours;
    for (const auto& plane : m.planes)
        for (uint32_t a = offset; a < uint32_t{offset} + bytes; ++a) colours.insert(plane[a]);
    return colours;
}

TEST(ProgramProbe, ReadsThePagesAsTheStartUpLaysThemOutAndAFlipSwapsThem) {
    const emu::Session session;
    const emu::Machine& m = session.machine();
    startUp();
    const ProgramState s = readProgramState();
    EXPECT_TRUE(s.doubleBuffered);
    EXPECT_EQ(s.bytesPerLine, bytesPerLine);
    EXPECT_EQ(s.maxRows, maxRows);
    EXPECT_EQ(s.pageBytes, maxRows * bytesPerLine);
    EXPECT_EQ(s.visiblePageOffset, 0);
    EXPECT_EQ(s.hiddenPageOffset, s.pageBytes);
    EXPECT_EQ(s.visiblePage, 0u);

    flipPage(0, 0);
    const ProgramState flipped = readProgramState();
    EXPECT_EQ(flipped.visiblePageOffset, s.hiddenPageOffset);
    EXPECT_EQ(flipped.hiddenPageOffset, s.visiblePageOffset);
    EXPECT_EQ(flipped.visiblePage, 1u);
    // The page the probe calls visible is the one whose start the CRTC has
    // (Start Address High and Low, CRTC 0Ch and 0Dh).
    EXPECT_EQ(m.crtc[0x0C] << 8 | m.crtc[0x0D], flipped.visiblePageOffset);
}

// The colour the probe gives is the one the frame's lines are drawn in.
struct DistanceCase {
    int16_t viewDistance;
    int16_t lineColour;
};

class ProbeLineColour : public testing::TestWithParam<DistanceCase> {};

TEST_P(ProbeLineColour, IsTheColourOfTheFramesLines) {
    const DistanceCase c = GetParam();
    const emu::Session session;
    startUp();
    viewDistance = c.viewDistance;
    const ProgramState s = readProgramState();
    EXPECT_EQ(s.viewDistance, c.viewDistance);
    EXPECT_EQ(s.lineColour, c.lineColour);
    renderFrame();
    const std::set<uint8_t> drawn{0, static_cast<uint8_t>(c.lineColour)};
    EXPECT_EQ(coloursIn(session.machine(), s.hiddenPageOffset, s.pageBytes), drawn);
}

INSTANTIATE_TEST_SUITE_P(Distances, ProbeLineColour,
                         testing::Values(DistanceCase{500, 33}, DistanceCase{255, 17}, DistanceCase{150, 10}));

TEST(ProgramProbe, ReadsTheViewAndTheMouseReading) {
    const emu::Session session;
    startUp();  // the mouse reset centres the pointer
    session.machine().setMouse(418, 123, 2);
    angles[0] = 1.5;
    angles[1] = -0.25;
    angles[2] = 3.0;
    readMouse();
    const ProgramState s = readProgramState();
    EXPECT_EQ(s.angles[0], 1.5);
    EXPECT_EQ(s.angles[1], -0.25);
    EXPECT_EQ(s.angles[2], 3.0);
    EXPECT_EQ(s.mouse.horizontal, 418);
    EXPECT_EQ(s.mouse.vertical, 123);
    EXPECT_EQ(s.mouse.rightButton, 255);
    EXPECT_EQ(s.mouse.leftButton, 0);
}

}  // namespace

// The video BIOS's mode set: the registers, the palette and memory it
// leaves, and the hook that follows it.

#include <array>
#include <vector>

#include "tests/emu/emu_fixture.h"

namespace {

using BiosVideoTest = EmuTest;

TEST_F(BiosVideoTest, Mode13LoadsTheBiosRegistersPaletteAndClearsMemory) {
    biosSetVideoMode(0x13);
    setSequencer(0x02, 0x0F);
    setSequencer(0x04, 0x06);
    fillWords(0, 0xFFFF, 32768);  // every byte of every plane
    outByte(0x3C8, 0);
    for (int i = 0; i < 768; ++i) outByte(0x3C9, 0x3F);
    setCrtc(0x11, 0x0E);
    setCrtc(0x01, 0x00);
    outByte(0x3C0, 0x13);  // leaves the flip-flop in the data state

    biosSetVideoMode(0x13);
    EXPECT_FALSE(m.textMode);
    EXPECT_EQ(m.videoMode, 0x13);
    EXPECT_TRUE(planesAllZero(m));
    EXPECT_EQ(m.dac, emu::defaultPalette());
    EXPECT_EQ(m.miscOutput, 0x63);
    const std::array<uint8_t, 5> sequencer{0x03, 0x01, 0x0F, 0x00, 0x0E};
    for (unsigned i = 0; i < sequencer.size(); ++i) EXPECT_EQ(m.sequencer[i], sequencer[i]) << i;
    const std::vector<std::pair<unsigned, uint8_t>> crtc{
        {0x01, 0x4F}, {0x09, 0x41}, {0x0C, 0x00}, {0x0D, 0x00}, {0x11, 0x8E},
        {0x12, 0x8F}, {0x13, 0x28}, {0x14, 0x40}, {0x17, 0xA3}};
    for (auto [i, v] : crtc) EXPECT_EQ(m.crtc[i], v) << "CRTC " << i;
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(m.attribute[i], i);
    EXPECT_EQ(m.attribute[0x10], 0x41);
    EXPECT_EQ(m.attribute[0x13], 0x00);
    EXPECT_TRUE(m.attributeIndexState);
}

TEST_F(BiosVideoTest, Mode3TurnsGraphicsOffAndOtherModesAreIgnoredButLogged) {
    biosSetVideoMode(0x13);
    storeByte(0, 0x42);
    m.logging = true;
    biosSetVideoMode(0x12);  // not modelled: nothing changes
    EXPECT_FALSE(m.textMode);
    EXPECT_EQ(m.videoMode, 0x13);
    EXPECT_EQ(m.planes[0][0], 0x42);
    biosSetVideoMode(0x03);
    EXPECT_TRUE(m.textMode);
    EXPECT_EQ(m.videoMode, 0x03);
    // The blank screen, grey on black, over the whole text window; the
    // graphics picture gone.
    for (unsigned a = 0; a < 0x8000; ++a)
        ASSERT_EQ(m.textMemory(static_cast<uint16_t>(a)), a % 2 ? 0x07 : 0x20) << a;
    EXPECT_EQ(m.planes[3], (std::array<uint8_t, 65536>{}));
    EXPECT_EQ(m.log, (std::vector<emu::Event>{emu::Event::setVideoMode(0x12),
                                               emu::Event::unmodelled(emu::Unmodelled::VideoMode, 0, 0x12),
                                               emu::Event::setVideoMode(0x03)}));
    // Text mode: the 16 colours of the text attributes (entry 7 light grey).
    EXPECT_EQ(m.dac[7], (std::array<uint8_t, 3>{42, 42, 42}));
    EXPECT_EQ(m.dac[0x3F], (std::array<uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(m.crtc[0x11] & 0x80, 0x80);
    // Black but for the cursor, home, in scan lines 13 and 14 of its cell.
    const emu::Picture picture = m.scanOut();
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            ASSERT_EQ(picture.at(x, y), x < 9 && (y == 13 || y == 14) ? 7 : 0) << x << "," << y;
}

TEST_F(BiosVideoTest, ModeSetHookSeesEveryModeAfterItIsSet) {
    std::vector<std::pair<uint8_t, bool>> seen;
    m.onModeSet = [&](uint8_t mode) { seen.emplace_back(mode, m.textMode); };
    biosSetVideoMode(0x13);
    biosSetVideoMode(0x01);
    biosSetVideoMode(0x03);
    EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, bool>>{{0x13, false}, {0x01, false}, {0x03, true}}));
}

TEST_F(BiosVideoTest, DefaultPaletteHoldsTheBiosColourTable) {
    const auto& p = emu::defaultPalette();
    using C = std::array<uint8_t, 3>;
    const std::vector<std::pair<int, C>> entries{
        {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},    {7, {42, 42, 42}},
        {8, {21, 21, 21}},   {9, {21, 21, 63}},   {14, {63, 63, 21}},  {15, {63, 63, 63}},
        // first block: levels 0,16,31,47,63 around the wheel from blue
        {32, {0, 0, 63}},    {33, {16, 0, 63}},   {34, {31, 0, 63}},   {35, {47, 0, 63}},
        {36, {63, 0, 63}},   {37, {63, 0, 47}},   {38, {63, 0, 31}},   {39, {63, 0, 16}},
        {40, {63, 0, 0}},    {41, {63, 16, 0}},   {44, {63, 63, 0}},   {45, {47, 63, 0}},
        {48, {0, 63, 0}},    {49, {0, 63, 16}},   {52, {0, 63, 63}},   {53, {0, 47, 63}},
        {55, {0, 16, 63}},
        // the first entry of each further block, and a few inside
        {56, {31, 31, 63}},  {57, {39, 31, 63}},  {80, {45, 45, 63}},  {81, {49, 45, 63}},
        {104, {0, 0, 28}},   {105, {7, 0, 28}},   {128, {14, 14, 28}}, {152, {20, 20, 28}},
        {176, {0, 0, 16}},   {177, {4, 0, 16}},   {200, {8, 8, 16}},   {224, {11, 11, 16}},
        {236, {16, 16, 11}}, {240, {11, 16, 11}}, {247, {11, 12, 16}},
        {248, {0, 0, 0}},    {255, {0, 0, 0}}};
    for (auto& [i, c] : entries) EXPECT_EQ(p[i], c) << "entry " << i;
    const std::array<uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[16 + i], (C{greys[i], greys[i], greys[i]})) << 16 + i;
    for (int i = 248; i < 256; ++i) EXPECT_EQ(p[i], (C{0, 0, 0})) << i;
}

}  // namespace

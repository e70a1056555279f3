// The VGA adapter of the emulated PC: planes and stores, registers behind
// their ports, the BIOS mode set and the scan-out of the picture.

#include <array>
#include <initializer_list>
#include <vector>

#include "tests/emu/emu_fixture.h"

namespace {

// A pixel value that depends on both coordinates in a way that no small
// shift of either maps onto another (a multiplicative hash).
uint8_t pattern(unsigned x, unsigned y) {
    return static_cast<uint8_t>(((x * 2654435761u) ^ (y * 40503u + 0x9E37u)) >> 11);
}

using AdapterTest = EmuTest;

// ---- stores -----------------------------------------------------------------

TEST_F(AdapterTest, StoresReachNothingWhileTheTextModeIsOn) {
    auto storeEverything = [] {
        setSequencer(0x02, 0x0F);
        storeByte(0x0000, 0x11);
        storeWord(0x1234, 0x2233);
        storeDword(0xFFFE, 0x44556677);
        fillWords(0x4000, 0x8899, 300);
        fillDwords(0x8000, 0xAABBCCDD, 300);
    };
    const auto atPowerOn = m.planes;
    storeEverything();
    EXPECT_TRUE(m.textMode);
    EXPECT_TRUE(m.planes == atPowerOn);

    biosSetVideoMode(0x13);
    biosSetVideoMode(0x03);
    const auto inTextMode = m.planes;
    storeEverything();
    EXPECT_TRUE(m.planes == inTextMode);
}

TEST_F(AdapterTest, MapMaskGatesEachPlaneOfEveryStoreKind) {
    setUnchained(40);
    for (unsigned mask = 0; mask < 0x20; ++mask) {  // bits 4-7 have no effect
        SCOPED_TRACE(testing::Message() << "Map Mask " << mask);
        for (auto& plane : m.planes) plane.fill(0x5A);
        setSequencer(0x02, static_cast<uint8_t>(mask));
        storeByte(0x0100, 0x01);
        storeWord(0x0200, 0x0302);
        storeDword(0xFFFE, 0x07060504);  // wraps to offsets 0 and 1
        fillWords(0x0300, 0x0908, 2);
        fillDwords(0x0400, 0x0D0C0B0A, 1);
        const std::vector<std::pair<uint16_t, uint8_t>> bytes{
            {0x0100, 0x01}, {0x0200, 0x02}, {0x0201, 0x03}, {0xFFFE, 0x04}, {0xFFFF, 0x05},
            {0x0000, 0x06}, {0x0001, 0x07}, {0x0300, 0x08}, {0x0301, 0x09}, {0x0302, 0x08},
            {0x0303, 0x09}, {0x0400, 0x0A}, {0x0401, 0x0B}, {0x0402, 0x0C}, {0x0403, 0x0D}};
        for (unsigned p = 0; p < 4; ++p) {
            const bool enabled = mask & (1u << p);
            for (auto [offset, value] : bytes)
                EXPECT_EQ(m.planes[p][offset], enabled ? value : 0x5A)
                    << "plane " << p << " offset " << offset;
            EXPECT_EQ(m.planes[p][0x0002], 0x5A);
            EXPECT_EQ(m.planes[p][0x0304], 0x5A);
            EXPECT_EQ(m.planes[p][0x0404], 0x5A);
        }
    }
}

TEST_F(AdapterTest, FillsWrapAtTheEndOfTheWindow) {
    setUnchained(40);
    setSequencer(0x02, 0x01);
    fillWords(0xFFFC, 0xBEEF, 4);
    fillDwords(0x7FFC, 0x01020304, 2);
    const std::vector<std::pair<uint16_t, uint8_t>> bytes{
        {0xFFFC, 0xEF}, {0xFFFD, 0xBE}, {0xFFFE, 0xEF}, {0xFFFF, 0xBE}, {0x0000, 0xEF},
        {0x0001, 0xBE}, {0x0002, 0xEF}, {0x0003, 0xBE}, {0x0004, 0x00}, {0x7FFC, 0x04},
        {0x7FFF, 0x01}, {0x8000, 0x04}, {0x8003, 0x01}, {0x8004, 0x00}};
    for (auto [offset, value] : bytes) EXPECT_EQ(m.planes[0][offset], value) << offset;
}

TEST_F(AdapterTest, ChainFourSendsEachByteToPlaneOfItsLowBits) {
    biosSetVideoMode(0x13);
    storeByte(0x1235, 0xA1);              // plane 1, offset 1234h
    storeWord(0x2002, 0xB3B2);            // planes 2, 3 at offset 2000h
    storeDword(0x3000, 0xC3C2C1C0);       // planes 0-3 at offset 3000h
    EXPECT_EQ(m.planes[1][0x1234], 0xA1);
    EXPECT_EQ(m.planes[2][0x2000], 0xB2);
    EXPECT_EQ(m.planes[3][0x2000], 0xB3);
    for (unsigned p = 0; p < 4; ++p) EXPECT_EQ(m.planes[p][0x3000], 0xC0 + p);
    EXPECT_EQ(m.planes[1][0x1235], 0);
    EXPECT_EQ(m.planes[0][0x3001], 0);

    setSequencer(0x02, 0x0D);             // plane 1 masked off
    storeDword(0x4000, 0xD3D2D1D0);
    EXPECT_EQ(m.planes[0][0x4000], 0xD0);
    EXPECT_EQ(m.planes[1][0x4000], 0x00);
    EXPECT_EQ(m.planes[2][0x4000], 0xD2);
    EXPECT_EQ(m.planes[3][0x4000], 0xD3);
}

// The word, doubleword and fill stores against their bytes stored one at a
// time, little-endian and offset by offset: the same memory in every plane,
// for every Map Mask, in the unchained and the chain-4 mode and in text mode,
// from offsets at and around the end of the window, up to fills that go
// round the whole window and over themselves.
TEST_F(AdapterTest, WideStoresAndFillsEqualTheirBytesStoredOneByOne) {
    enum Kind { Word, Dword, Words, Dwords };
    struct Case {
        Kind kind;
        uint16_t offset;
        uint32_t value;
        uint16_t count;  // fills only
    };
    std::vector<Case> small, large;
    for (uint16_t offset : std::initializer_list<uint16_t>{0x0000, 0x0001, 0x0002, 0x7FFF, 0xFFFD, 0xFFFE, 0xFFFF}) {
        for (uint32_t value : {0x00000000u, 0x12345678u, 0xA5A5A5A5u}) {
            small.push_back({Word, offset, value & 0xFFFF, 0});
            small.push_back({Dword, offset, value, 0});
            for (uint16_t count : std::initializer_list<uint16_t>{0, 1, 3, 1000}) {
                small.push_back({Words, offset, value & 0xFFFF, count});
                small.push_back({Dwords, offset, value, count});
            }
            for (uint16_t count : std::initializer_list<uint16_t>{16385, 32768, 65535}) {
                large.push_back({Words, offset, value & 0xFFFF, count});
                large.push_back({Dwords, offset, value, count});
            }
        }
    }
    auto wide = [](const Case& c) {
        switch (c.kind) {
        case Word: storeWord(c.offset, static_cast<uint16_t>(c.value)); break;
        case Dword: storeDword(c.offset, c.value); break;
        case Words: fillWords(c.offset, static_cast<uint16_t>(c.value), c.count); break;
        case Dwords: fillDwords(c.offset, c.value, c.count); break;
        }
    };
    auto byteByByte = [](const Case& c) {
        const unsigned size = c.kind == Word || c.kind == Words ? 2 : 4;
        const uint32_t units = c.kind == Word || c.kind == Dword ? 1 : c.count;
        uint16_t at = c.offset;
        for (uint32_t n = 0; n < units; ++n)
            for (unsigned i = 0; i < size; ++i) storeByte(at++, static_cast<uint8_t>(c.value >> (8 * i)));
    };
    // Memory that differs from byte to byte and plane to plane, so that a
    // byte stored to the wrong place or left out shows.
    static const auto before = [] {
        std::array<std::array<uint8_t, 65536>, 4> planes;
        for (unsigned p = 0; p < 4; ++p)
            for (unsigned a = 0; a < 65536; ++a) planes[p][a] = pattern(a, p);
        return planes;
    }();
    auto prefill = [this] { m.planes = before; };
    const char* const modes[] = {"text", "chain-4", "unchained"};
    for (const char* mode : modes) {
        if (mode == modes[1]) biosSetVideoMode(0x13);
        if (mode == modes[2]) setUnchained(40);
        for (unsigned mask = 0; mask <= 0x10; ++mask) {
            const uint8_t mapMask = static_cast<uint8_t>(mask == 0x10 ? 0xF5 : mask);  // bits 4-7 have no effect
            setSequencer(0x02, mapMask);
            std::vector<Case> cases = small;
            if (mapMask == 0x00 || mapMask == 0x05 || mapMask == 0x0F || mapMask == 0xF5)
                cases.insert(cases.end(), large.begin(), large.end());
            for (const Case& c : cases) {
                prefill();
                wide(c);
                const auto got = m.planes;
                prefill();
                byteByByte(c);
                ASSERT_TRUE(got == m.planes)
                    << mode << ", Map Mask " << int{mapMask} << ", kind " << c.kind << " at " << c.offset << " value "
                    << std::hex << c.value << std::dec << " count " << c.count;
            }
        }
    }
}

// ---- registers ---------------------------------------------------------------

TEST_F(AdapterTest, CrtcRegistersZeroToSevenAreWriteProtectedByBitSevenOfRegister11) {
    biosSetVideoMode(0x13);  // leaves 11h = 8Eh
    for (bool protect : {true, false}) {
        SCOPED_TRACE(protect ? "protected" : "unprotected");
        setCrtc(0x11, protect ? 0x8E : 0x0E);
        for (uint8_t index = 0; index <= 0x18; ++index) {
            if (index == 0x11) continue;
            const uint8_t before = crtcRegister(index);
            const uint8_t wanted = static_cast<uint8_t>(before ^ 0x5A);
            outByte(0x3D4, index);
            outByte(0x3D5, wanted);
            // Protected, 00h-07h keep their values, but for bit 4 of 07h
            // (bit 8 of the line compare), which a VGA lets through.
            uint8_t expected = wanted;
            if (protect && index <= 0x07)
                expected = index == 0x07 ? static_cast<uint8_t>(before ^ 0x10) : before;
            EXPECT_EQ(crtcRegister(index), expected) << "index " << int(index);
            EXPECT_EQ(inByte(0x3D4), index);
        }
    }
}

// Each access that the emulated PC takes without modelling it as a VGA would
// is noted right after it, in the log and in Machine::unmodelled.
TEST_F(AdapterTest, AccessesOutsideTheModelAreNoted) {
    using emu::Event;
    using emu::Unmodelled;
    struct Case {
        const char* what;
        std::function<void()> access;
        std::vector<Event> expected;  // the log of the access, its notes included
    };
    const std::vector<Case> cases = {
        {"Graphics Controller write (write mode 1)", [] { outWord(0x3CE, 0x0105); },
         {Event::outWord(0x3CE, 0x0105), Event::unmodelled(Unmodelled::GraphicsController, 0x3CE, 0x05),
          Event::unmodelled(Unmodelled::GraphicsController, 0x3CF, 0x01)}},
        {"Graphics Controller read", [] { inByte(0x3CF); },
         {Event::inByte(0x3CF, 0xFF), Event::unmodelled(Unmodelled::GraphicsController, 0x3CF, 0xFF)}},
        {"unknown port read", [] { inByte(0x3C6); },
         {Event::inByte(0x3C6, 0xFF), Event::unmodelled(Unmodelled::PortRead, 0x3C6, 0xFF)}},
        {"unknown port write", [] { outByte(0x3B4, 0x11); },
         {Event::outByte(0x3B4, 0x11), Event::unmodelled(Unmodelled::PortWrite, 0x3B4, 0x11)}},
        {"BIOS mode 12h", [] { biosSetVideoMode(0x12); },
         {Event::setVideoMode(0x12), Event::unmodelled(Unmodelled::VideoMode, 0, 0x12)}},
        {"protected write to bit 4 of CRTC 07h", [] { outWord(0x3D4, 0x0F07); },
         {Event::outWord(0x3D4, 0x0F07), Event::unmodelled(Unmodelled::LineCompare, 0x3D5, 0x0F)}},
        {"DAC data written after a read index", [] { outByte(0x3C7, 5); outByte(0x3C9, 1); },
         {Event::outByte(0x3C7, 5), Event::outByte(0x3C9, 1), Event::unmodelled(Unmodelled::DacDirection, 0x3C9, 1)}},
        {"DAC data read after a write index", [] { outByte(0x3C8, 5); inByte(0x3C9); },
         {Event::outByte(0x3C8, 5), Event::inByte(0x3C9, 0),
          Event::unmodelled(Unmodelled::DacDirection, 0x3C9, 0xFF)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::freshMachine();
        biosSetVideoMode(0x13);  // CRTC 11h protects 00h-07h, 07h = 1Fh
        m.logging = true;
        c.access();
        EXPECT_EQ(m.log, c.expected);
        std::vector<Event> notes;
        for (const Event& e : c.expected)
            if (e.op == emu::Op::Unmodelled) notes.push_back(e);
        EXPECT_EQ(m.unmodelled, notes);
        EXPECT_EQ(m.unmodelledCount, notes.size());
    }
    // The modelled neighbours of those accesses make no note.
    testsupport::freshMachine();
    biosSetVideoMode(0x13);
    outWord(0x3D4, 0x0E11);  // protection off
    outWord(0x3D4, 0x5A06);  // a formerly protected register
    outByte(0x3C8, 7);
    outByte(0x3C9, 1);
    outByte(0x3C7, 7);
    EXPECT_EQ(inByte(0x3C9), 1);
    inByte(0x3DA);
    biosSetVideoMode(0x03);
    testsupport::expectAllModelled(m);
}

TEST_F(AdapterTest, AttributeFlipFlopIsResetByInputStatusReadsAndModeSets) {
    biosSetVideoMode(0x13);
    // index, data: the data lands in the selected register
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x04);
    EXPECT_EQ(m.attribute[0x13], 0x04);
    EXPECT_EQ(m.attributeIndex & 0x20, 0x20);

    // A stray index write leaves the flip-flop in its data state; the read of
    // 3DAh puts it back, so the next pair is taken as index and data again.
    outByte(0x3C0, 0x33);
    inByte(0x3DA);
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x06);
    EXPECT_EQ(m.attribute[0x13], 0x06);

    // Without the read the second 33h is data for register 13h.
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x33);
    outByte(0x3C0, 0x02);  // index 02h
    EXPECT_EQ(m.attribute[0x13], 0x33);
    EXPECT_FALSE(m.attributeIndexState);

    for (uint8_t mode : {uint8_t{0x13}, uint8_t{0x03}, uint8_t{0x0D}}) {
        inByte(0x3DA);
        outByte(0x3C0, 0x33);
        ASSERT_FALSE(m.attributeIndexState);
        biosSetVideoMode(mode);
        EXPECT_TRUE(m.attributeIndexState) << "mode " << int(mode);
    }
}

TEST_F(AdapterTest, DacCyclesRedGreenBlueThenTheNextEntryAndKeepsSixBits) {
    const std::array<uint8_t, 3> before = m.dac[253];
    outByte(0x3C8, 254);
    const std::array<uint8_t, 9> written{0x7F, 64, 66, 1, 0xC2, 63, 0xFF, 0x40, 0x15};
    for (uint8_t v : written) outByte(0x3C9, v);
    EXPECT_EQ(m.dac[254], (std::array<uint8_t, 3>{0x3F, 0, 2}));
    EXPECT_EQ(m.dac[255], (std::array<uint8_t, 3>{1, 2, 63}));
    EXPECT_EQ(m.dac[0], (std::array<uint8_t, 3>{0x3F, 0, 0x15}));  // wrapped 255 -> 0
    EXPECT_EQ(m.dac[253], before);
    EXPECT_EQ(inByte(0x3C8), 1);

    // A new write index starts again at red.
    outByte(0x3C9, 9);
    outByte(0x3C8, 10);
    outByte(0x3C9, 20);
    EXPECT_EQ(m.dac[1][0], 9);
    EXPECT_EQ(m.dac[10][0], 20);

    // 3C7h/3C9h read the table back in the same order.
    outByte(0x3C7, 255);
    std::vector<uint8_t> read;
    for (int i = 0; i < 6; ++i) read.push_back(inByte(0x3C9));
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 63, 0x3F, 0, 0x15}));
}

TEST_F(AdapterTest, PortWordWritesSendTheHighByteToTheNextPort) {
    outWord(0x3C4, 0x0A02);
    EXPECT_EQ(m.sequencerIndex, 0x02);
    EXPECT_EQ(m.sequencer[0x02], 0x0A);
    outWord(0x3C8, 0x2A07);  // index 7, red 2Ah
    EXPECT_EQ(m.dac[7][0], 0x2A);
    outByte(0x3C2, 0xE3);
    EXPECT_EQ(inByte(0x3CC), 0xE3);
    outByte(0x3C4, 0x04);
    outByte(0x3C5, 0x06);
    EXPECT_EQ(inByte(0x3C5), 0x06);
}

// ---- BIOS mode set ----------------------------------------------------------------

TEST_F(AdapterTest, Mode13LoadsTheBiosRegistersPaletteAndClearsMemory) {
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

TEST_F(AdapterTest, Mode3TurnsGraphicsOffAndOtherModesAreIgnoredButLogged) {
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

TEST_F(AdapterTest, ModeSetHookSeesEveryModeAfterItIsSet) {
    std::vector<std::pair<uint8_t, bool>> seen;
    m.onModeSet = [&](uint8_t mode) { seen.emplace_back(mode, m.textMode); };
    biosSetVideoMode(0x13);
    biosSetVideoMode(0x01);
    biosSetVideoMode(0x03);
    EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, bool>>{{0x13, false}, {0x01, false}, {0x03, true}}));
}

TEST_F(AdapterTest, DefaultPaletteHoldsTheBiosColourTable) {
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

// ---- scan-out ---------------------------------------------------------------

// The unchained layout: logical pixel (x, y) lies in plane x % 4 at offset
// y * bytesPerLine + x / 4. Each case puts the display's top-left corner at
// logical pixel (panX, panY) of a page at base and checks that every pixel
// of the picture is the logical pixel it must show.
struct ScanCase {
    uint8_t offsetRegister;
    uint16_t base;
    unsigned panX, panY;
};

class ScanOutTest : public EmuTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(ScanOutTest, PictureShowsTheLogicalScreenFromStartAddressAndPan) {
    const ScanCase c = GetParam();
    setUnchained(c.offsetRegister);
    const unsigned bytesPerLine = c.offsetRegister * 2u;
    for (unsigned p = 0; p < 4; ++p) {
        setSequencer(0x02, static_cast<uint8_t>(1u << p));
        for (unsigned y = 0; y * bytesPerLine < 65536; ++y)
            for (unsigned i = 0; i < bytesPerLine && y * bytesPerLine + i < 65536; ++i)
                storeByte(static_cast<uint16_t>(y * bytesPerLine + i), pattern(4 * i + p, y));
    }
    const unsigned start = c.base + c.panY * bytesPerLine + c.panX / 4;
    setCrtc(0x0D, static_cast<uint8_t>(start));
    setCrtc(0x0C, static_cast<uint8_t>(start >> 8));
    setAttribute(0x13, static_cast<uint8_t>(2 * (c.panX % 4)));
    waitForRetrace();
    ASSERT_EQ(m.latchedStartAddress, start);

    const emu::Picture picture = m.scanOut();
    // A display line that runs past the end of a logical line goes on with
    // the start of the next one.
    const unsigned width = 4 * bytesPerLine;
    const unsigned baseLine = c.base / bytesPerLine;
    for (unsigned y = 0; y < 200; ++y)
        for (unsigned x = 0; x < 320; ++x) {
            const unsigned linear = (y + c.panY + baseLine) * width + x + c.panX;
            ASSERT_EQ(picture.at(x, y), pattern(linear % width, linear / width))
                << "picture pixel (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScanOutTest,
                         testing::Values(ScanCase{45, 0, 0, 0}, ScanCase{45, 0, 1, 0},
                                         ScanCase{45, 0, 2, 3}, ScanCase{45, 0, 3, 7},
                                         ScanCase{45, 32400, 0, 0}, ScanCase{45, 32400, 5, 2},
                                         ScanCase{45, 32400, 39, 150}, ScanCase{40, 0, 0, 0},
                                         ScanCase{40, 16000, 6, 11}, ScanCase{64, 0, 13, 100}));

// Every addressing mode, pan and line length, also where the display
// address runs past the end of the window: each picture pixel is the byte
// of plane (column mod 4) at the CRTC's address of (column / 4), the
// counter from the start address shifted by the addressing mode, kept to
// 16 bits.
TEST_F(AdapterTest, ScanOutAddressesEveryModeAndPanAndWrapsAtTheWindowEnd) {
    setUnchained(45);
    for (unsigned p = 0; p < 4; ++p)
        for (unsigned a = 0; a < 65536; ++a) m.planes[p][a] = pattern(a, p);
    struct Mode {
        uint8_t underline, modeControl;
        unsigned shift;
    };
    const Mode modes[] = {{0x00, 0xE3, 0}, {0x00, 0xA3, 1}, {0x40, 0xE3, 2}};
    for (const Mode& mode : modes)
        for (uint8_t offset : {uint8_t{40}, uint8_t{45}})
            for (uint16_t start : {uint16_t{0}, uint16_t{0x3F9E}, uint16_t{0x7E90}, uint16_t{0xFFD8}})
                for (unsigned pan = 0; pan < 8; ++pan) {  // pel panning 0 to 14
                    SCOPED_TRACE(testing::Message() << "shift " << mode.shift << " offset " << int{offset} << " start "
                                                    << start << " pan " << pan);
                    setCrtc(0x14, mode.underline);
                    setCrtc(0x17, mode.modeControl);
                    setCrtc(0x13, offset);
                    setCrtc(0x0D, static_cast<uint8_t>(start));
                    setCrtc(0x0C, static_cast<uint8_t>(start >> 8));
                    setAttribute(0x13, static_cast<uint8_t>(2 * pan));
                    waitForRetrace();
                    const emu::Picture picture = m.scanOut();
                    for (unsigned y = 0; y < 200; ++y)
                        for (unsigned x = 0; x < 320; ++x) {
                            const unsigned column = x + pan;
                            const auto counter = static_cast<uint16_t>(start + y * offset * 2u + column / 4);
                            const auto address = static_cast<uint16_t>(counter << mode.shift);
                            ASSERT_EQ(picture.at(x, y), m.planes[column % 4][address]) << "(" << x << ", " << y << ")";
                        }
                }
}

TEST_F(AdapterTest, ChainedMode13PictureReadsRight) {
    biosSetVideoMode(0x13);
    for (unsigned y = 0; y < 200; ++y)
        for (unsigned x = 0; x < 320; x += 4) {
            const unsigned a = y * 320 + x;
            // each kind of store, so that all of them take the chain-4 path
            switch ((x / 4 + y) % 3) {
            case 0:
                for (unsigned i = 0; i < 4; ++i) storeByte(static_cast<uint16_t>(a + i), pattern(x + i, y));
                break;
            case 1:
                storeWord(static_cast<uint16_t>(a), static_cast<uint16_t>(pattern(x, y) | pattern(x + 1, y) << 8));
                storeWord(static_cast<uint16_t>(a + 2),
                          static_cast<uint16_t>(pattern(x + 2, y) | pattern(x + 3, y) << 8));
                break;
            default:
                storeDword(static_cast<uint16_t>(a),
                           uint32_t{pattern(x, y)} | uint32_t{pattern(x + 1, y)} << 8 |
                               uint32_t{pattern(x + 2, y)} << 16 | uint32_t{pattern(x + 3, y)} << 24);
            }
        }
    const emu::Picture picture = m.scanOut();
    for (unsigned y = 0; y < 200; ++y)
        for (unsigned x = 0; x < 320; ++x)
            ASSERT_EQ(picture.at(x, y), pattern(x, y)) << "(" << x << ", " << y << ")";
    // The picture's colours are the BIOS table widened from 6 to 8 bits.
    const auto& p = emu::defaultPalette();
    for (int i = 0; i < 256; ++i) {
        auto w = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
        EXPECT_EQ(picture.palette[i], (emu::Rgb{w(p[i][0]), w(p[i][1]), w(p[i][2])})) << i;
    }
}

TEST_F(AdapterTest, ScanOutUsesTheLatchedStartAddressNotTheCurrentOne) {
    setUnchained(45);
    setSequencer(0x02, 0x0F);
    storeByte(0, 0x11);
    storeByte(1000, 0x22);
    waitForRetrace();
    setCrtc(0x0D, static_cast<uint8_t>(1000 & 0xFF));
    setCrtc(0x0C, static_cast<uint8_t>(1000 >> 8));
    EXPECT_EQ(m.scanOut().at(0, 0), 0x11);
    waitForRetrace();
    EXPECT_EQ(m.scanOut().at(0, 0), 0x22);
}

TEST_F(AdapterTest, RowsFollowTheMaximumScanLineRegister) {
    setUnchained(40);
    setSequencer(0x02, 0x0F);
    fillWords(0, 0x0909, 32768);
    // (register 09h, rows shown): 400 lines / scan lines per row / (2 when bit 7)
    const std::vector<std::pair<uint8_t, unsigned>> cases{
        {0x41, 200}, {0x40, 200}, {0x01, 200}, {0x03, 100}, {0x83, 50}, {0x81, 100}, {0x04, 80}};
    for (auto [reg, rows] : cases) {
        setCrtc(0x09, reg);
        const emu::Picture picture = m.scanOut();
        for (unsigned y = 0; y < 200; ++y)
            ASSERT_EQ(picture.at(17, y), y < rows ? 9 : 0) << "09h=" << int(reg) << " row " << y;
    }
}

// The window scans every frame into the same picture: what the last frame
// left there never shows through, whatever part of it this one covers.
TEST_F(AdapterTest, ScanningIntoAUsedPictureEqualsAFreshScanOut) {
    emu::Picture used;
    auto expectSameOverUsed = [&](const char* what) {
        std::fill(used.index.begin(), used.index.end(), uint8_t{0xAB});
        used.palette.fill(emu::Rgb{1, 2, 3});
        m.scanOut(used);
        const emu::Picture fresh = m.scanOut();
        EXPECT_TRUE(used.index == fresh.index) << what;
        EXPECT_TRUE(used.palette == fresh.palette) << what;
    };
    expectSameOverUsed("text mode");
    setUnchained(40);
    setSequencer(0x02, 0x0F);
    for (unsigned p = 0; p < 4; ++p)
        for (unsigned a = 0; a < 65536; ++a) m.planes[p][a] = pattern(a, p);
    expectSameOverUsed("unchained");
    setCrtc(0x09, 0x83);  // 50 rows
    expectSameOverUsed("50 rows");
    setCrtc(0x09, 0x41);
    setAttribute(0x13, 3);  // panned by one pixel
    expectSameOverUsed("panned");
    inByte(0x3DA);
    outByte(0x3C0, 0x11);  // display off
    outByte(0x3C0, 0x05);
    expectSameOverUsed("display off");
}

TEST_F(AdapterTest, DisplayOffShowsTheOverscanColourAndBitFiveTurnsItOn) {
    setUnchained(40);
    setSequencer(0x02, 0x0F);
    fillWords(0, 0x0707, 32768);
    inByte(0x3DA);
    outByte(0x3C0, 0x11);  // overscan colour, bit 5 clear: display off
    outByte(0x3C0, 0x05);
    EXPECT_EQ(m.scanOut().at(100, 100), 0x05);
    outByte(0x3C0, 0x33);  // pel panning with bit 5 set: display on
    outByte(0x3C0, 0x00);
    EXPECT_EQ(m.scanOut().at(100, 100), 0x07);
}

}  // namespace

// The VGA adapter's video memory: stores and fills through the A000h
// window into the four planes.

#include <array>
#include <initializer_list>
#include <vector>

#include "tests/emu/emu_fixture.h"

namespace {

using VgaMemoryTest = EmuTest;

TEST_F(VgaMemoryTest, StoresReachNothingWhileTheTextModeIsOn) {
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

TEST_F(VgaMemoryTest, MapMaskGatesEachPlaneOfEveryStoreKind) {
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

TEST_F(VgaMemoryTest, FillsWrapAtTheEndOfTheWindow) {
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

TEST_F(VgaMemoryTest, ChainFourSendsEachByteToPlaneOfItsLowBits) {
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
TEST_F(VgaMemoryTest, WideStoresAndFillsEqualTheirBytesStoredOneByOne) {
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

}  // namespace

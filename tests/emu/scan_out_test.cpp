// The scan-out of the 256-colour mode: the picture read from the planes by
// the start address, the Offset register, the addressing mode and the pan.

#include <initializer_list>
#include <vector>

#include "tests/emu/emu_fixture.h"

namespace {

using ScanOut = EmuTest;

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
TEST_F(ScanOut, ScanOutAddressesEveryModeAndPanAndWrapsAtTheWindowEnd) {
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

TEST_F(ScanOut, ChainedMode13PictureReadsRight) {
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

TEST_F(ScanOut, ScanOutUsesTheLatchedStartAddressNotTheCurrentOne) {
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

TEST_F(ScanOut, RowsFollowTheMaximumScanLineRegister) {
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
TEST_F(ScanOut, ScanningIntoAUsedPictureEqualsAFreshScanOut) {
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

TEST_F(ScanOut, DisplayOffShowsTheOverscanColourAndBitFiveTurnsItOn) {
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

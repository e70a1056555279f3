// The text mode of the emulated PC: the picture of characters, attributes
// and the cursor, dot for dot, and the BIOS's teletype output.
#include <string>
#include <vector>

#include "platform/emu/font.h"
#include "tests/emu/emu_fixture.h"

namespace {

using namespace vgaregs;

class TextTest : public EmuTest {
protected:
    // A character and its attribute at a screen position, as a program
    // stores them at B800:2i and B800:2i+1.
    void put(int row, int column, uint8_t ch, uint8_t attr) {
        const size_t i = static_cast<size_t>(row * 80 + column) * 2;
        m.planes[0][i] = ch;
        m.planes[1][i] = attr;
    }
    // The 9 x 16 dots of the cell at row, column of a picture.
    static std::vector<uint8_t> cell(const emu::Picture& p, int row, int column) {
        std::vector<uint8_t> dots;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) dots.push_back(p.at(column * 9 + x, row * 16 + y));
        return dots;
    }
    // What a cell shows of a glyph drawn in fg on bg, with the ninth dot as
    // given: bg, or the eighth repeated.
    static std::vector<uint8_t> drawn(uint8_t ch, uint8_t fg, uint8_t bg, bool ninthRepeats) {
        std::vector<uint8_t> dots;
        for (int y = 0; y < 16; ++y) {
            const uint8_t bits = emu::textFont[ch][y];
            for (int x = 0; x < 8; ++x) dots.push_back(bits & (0x80 >> x) ? fg : bg);
            dots.push_back(ninthRepeats && (bits & 1) ? fg : bg);
        }
        return dots;
    }
    static void setCursorShape(uint8_t start, uint8_t end) {
        setCrtc(crtcCursorStart, start);
        setCrtc(crtcCursorEnd, end);
    }
};

// The colours a VGA's mode 3 gives the attribute's halves: DAC entries 0-5,
// 14h, 7 and 38h-3Fh for the 16 colours, the background in 3 bits while
// bit 7 blinks.
struct AttributeCase {
    uint8_t attr;
    bool blinkEnabled;
    uint64_t frame;     // 0-15: the blink's visible half, 16-31 the hidden one
    uint8_t fg, bg;     // the DAC entries the cell shows
};

TEST_F(TextTest, AttributesGiveTheirColoursAndBlink) {
    const AttributeCase cases[] = {
        {0x07, true, 0, 0x07, 0x00},  {0x0F, true, 0, 0x3F, 0x00},  {0x1E, true, 0, 0x3E, 0x01},
        {0x4E, true, 0, 0x3E, 0x04},  {0x60, true, 0, 0x00, 0x14},  {0x6C, true, 0, 0x3C, 0x14},
        {0x8F, true, 0, 0x3F, 0x00},  {0x8F, true, 20, 0x00, 0x00}, {0xF1, true, 5, 0x01, 0x07},
        {0xF1, true, 31, 0x07, 0x07}, {0x0F, true, 31, 0x3F, 0x00},
        // Blink off: bit 7 is a bright background, nothing blinks.
        {0xF1, false, 0, 0x01, 0x3F}, {0xF1, false, 20, 0x01, 0x3F}, {0x87, false, 20, 0x07, 0x38},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int{c.attr} << " frame " << std::dec
                                        << c.frame << (c.blinkEnabled ? "" : " blink off"));
        setAttribute(attrModeControl, c.blinkEnabled ? 0x0C : 0x04);
        put(5, 10, 'A', c.attr);
        put(5, 11, 0xDB, c.attr);  // the full block: all foreground
        put(5, 12, ' ', c.attr);   // all background
        m.frames = c.frame;
        const emu::Picture p = m.scanOut();
        EXPECT_EQ(cell(p, 5, 10), drawn('A', c.fg, c.bg, false));
        EXPECT_EQ(cell(p, 5, 11), drawn(0xDB, c.fg, c.bg, true));
        EXPECT_EQ(cell(p, 5, 12), drawn(' ', c.fg, c.bg, false));
    }
}

TEST_F(TextTest, TheNinthDotRepeatsTheEighthForLineGraphicsOnly) {
    const uint8_t characters[] = {0xBF, 0xC0, 0xC4, 0xCD, 0xDA, 0xDF, 0xE0, 'H', 0xB3};
    for (int i = 0; i < 9; ++i) put(2, i, characters[i], 0x07);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "line graphics on" : "line graphics off");
        setAttribute(attrModeControl, enabled ? 0x0C : 0x08);
        const emu::Picture p = m.scanOut();
        for (int i = 0; i < 9; ++i) {
            const bool lineGraphics = characters[i] >= 0xC0 && characters[i] <= 0xDF;
            EXPECT_EQ(cell(p, 2, i), drawn(characters[i], 7, 0, enabled && lineGraphics)) << std::hex << int{characters[i]};
        }
    }
    // The horizontal line does reach the ninth dot: a row of them is unbroken.
    setAttribute(attrModeControl, 0x0C);
    const emu::Picture p = m.scanOut();
    int lineRow = -1;
    for (int y = 0; y < 16; ++y)
        if (emu::textFont[0xC4][y] == 0xFF) lineRow = y;
    ASSERT_GE(lineRow, 0) << "the font's C4h has no full row";
    EXPECT_EQ(p.at(2 * 9 + 8, 2 * 16 + lineRow), 7);
}

TEST_F(TextTest, EightDotCharactersMakeA640DotScreen) {
    setSequencer(seqClockingMode, 0x01);
    put(0, 79, 0xDB, 0x0F);
    const emu::Picture p = m.scanOut();
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 400);
    EXPECT_EQ(p.at(79 * 8, 5), 0x3F);
    EXPECT_EQ(p.at(639, 5), 0x3F);
}

TEST_F(TextTest, TheCursorTakesItsShapePlaceAndBlinkFromTheCrtc) {
    put(3, 4, 'x', 0x1E);
    biosSetCursor(0, 3, 4);
    EXPECT_EQ(m.crtc[crtcCursorLocationHigh] << 8 | m.crtc[crtcCursorLocationLow], 3 * 80 + 4);
    auto cursorLines = [&](uint64_t frame) {
        m.frames = frame;
        const emu::Picture p = m.scanOut();
        const std::vector<uint8_t> shown = cell(p, 3, 4), plain = drawn('x', 0x3E, 0x01, false);
        std::vector<int> lines;
        for (int y = 0; y < 16; ++y) {
            const std::vector<uint8_t> row(shown.begin() + y * 9, shown.begin() + y * 9 + 9);
            if (row == std::vector<uint8_t>(9, 0x3E)) lines.push_back(y);  // all foreground
            else EXPECT_TRUE(std::equal(row.begin(), row.end(), plain.begin() + y * 9)) << "line " << y;
        }
        return lines;
    };
    // The BIOS's shape, lines 13 and 14, in the first 8 of every 16 frames.
    EXPECT_EQ(cursorLines(0), (std::vector<int>{13, 14}));
    EXPECT_EQ(cursorLines(7), (std::vector<int>{13, 14}));
    EXPECT_EQ(cursorLines(8), std::vector<int>{});
    EXPECT_EQ(cursorLines(15), std::vector<int>{});
    EXPECT_EQ(cursorLines(16), (std::vector<int>{13, 14}));
    setCursorShape(0x00, 0x0F);
    EXPECT_EQ(cursorLines(1).size(), 16u);
    setCursorShape(0x06, 0x07);
    EXPECT_EQ(cursorLines(2), (std::vector<int>{6, 7}));
    setCursorShape(0x26, 0x07);  // bit 5: no cursor
    EXPECT_EQ(cursorLines(2), std::vector<int>{});
    setCursorShape(0x09, 0x04);  // start below end: no cursor
    EXPECT_EQ(cursorLines(2), std::vector<int>{});
    // Elsewhere on the screen it moves with the BIOS's cursor.
    setCursorShape(0x0D, 0x0E);
    biosSetCursor(0, 24, 79);
    EXPECT_EQ(cursorLines(0), std::vector<int>{});
    const emu::Picture p = m.scanOut();
    EXPECT_EQ(p.at(79 * 9, 24 * 16 + 13), 0x07);
    EXPECT_EQ(p.at(79 * 9 + 8, 24 * 16 + 14), 0x07);
    EXPECT_EQ(p.at(79 * 9, 24 * 16 + 12), 0x00);
}

TEST_F(TextTest, TheStartAddressAndPaletteRegistersMoveWhatIsShown) {
    put(1, 0, 0xDB, 0x02);
    setCrtc(crtcStartAddressLow, 80);  // one row on: row 1 at the top
    setAttribute(2, 0x3A);             // colour 2 now shows DAC entry 3Ah
    const emu::Picture p = m.scanOut();
    EXPECT_EQ(p.at(0, 0), 0x3A);
    EXPECT_EQ(p.at(0, 16), 0x00);
}

// ---- teletype ---------------------------------------------------------------------

std::string row(const emu::Machine& m, int r) {
    std::string text;
    for (int c = 0; c < 80; ++c) text.push_back(static_cast<char>(m.textMemory(static_cast<uint16_t>((r * 80 + c) * 2))));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(TextTest, TeletypeFollowsTheBiosRules) {
    auto type = [](const std::string& text) { dosWrite(1, text.data(), static_cast<uint16_t>(text.size())); };
    type("ab\bc\a\r\nxyz\rX");
    EXPECT_EQ(row(m, 0), "ac");
    EXPECT_EQ(row(m, 1), "Xyz");
    EXPECT_EQ(m.cursorRow, 1);
    EXPECT_EQ(m.cursorColumn, 1);
    // The attribute of a cell stays; a backspace at column 0 stays there.
    put(2, 0, ' ', 0x4F);
    type("\r\n\b\bq");
    EXPECT_EQ(m.planes[1][2 * 80 * 2], 0x4F);
    EXPECT_EQ(row(m, 2), "q");
    // Column 80 wraps to the next row.
    type(std::string(80, '-') + "w");
    EXPECT_EQ(row(m, 2), "q" + std::string(79, '-'));
    EXPECT_EQ(row(m, 3), "-w");
    EXPECT_EQ(m.cursorRow, 3);
    EXPECT_EQ(m.cursorColumn, 2);
}

TEST_F(TextTest, ALineFeedOnTheLastRowScrollsTheScreenUp) {
    biosSetCursor(0, 0, 0);
    dosWrite(1, "top\r\nsecond", 11);
    biosSetCursor(0, 24, 0);
    put(24, 0, 'z', 0x1F);
    put(24, 5, '!', 0x07);
    dosWrite(1, "last", 4);
    put(24, 4, ' ', 0x4E);  // the new last row takes the attribute under the cursor
    dosWrite(1, "\n", 1);
    EXPECT_EQ(row(m, 0), "second");
    EXPECT_EQ(row(m, 23), "last !");
    EXPECT_EQ(row(m, 24), "");
    EXPECT_EQ(m.planes[1][(23 * 80 + 0) * 2], 0x1F);  // the rows move with their attributes
    EXPECT_EQ(m.planes[1][(23 * 80 + 1) * 2], 0x07);
    EXPECT_EQ(m.planes[1][(24 * 80 + 0) * 2], 0x4E);
    EXPECT_EQ(m.planes[1][(24 * 80 + 79) * 2], 0x4E);
    EXPECT_EQ(m.cursorRow, 24);
    EXPECT_EQ(m.cursorColumn, 4);
    EXPECT_EQ(m.crtc[crtcCursorLocationHigh] << 8 | m.crtc[crtcCursorLocationLow], 24 * 80 + 4);
}

}  // namespace

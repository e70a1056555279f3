// The video BIOS of the emulated PC (INT 10h): the mode set with its
// register tables and palettes, the text mode's blank screen and font, the
// cursor, and the teletype output that DOS's console writes through.

#include "platform/emu/bios_video.h"

#include <algorithm>
#include <array>

#include "platform/emu/font.h"
#include "platform/emu/text_mode.h"
#include "platform/vga_registers.h"

namespace emu {

using namespace vgaregs;

namespace {

// Register tables the BIOS loads for its modes 13h and 03h.
constexpr std::array<uint8_t, 5> sequencerMode13{0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr std::array<uint8_t, 25> crtcMode13{
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, 21> attributeMode13{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00};

constexpr std::array<uint8_t, 5> sequencerMode03{0x03, 0x00, 0x03, 0x00, 0x02};
constexpr std::array<uint8_t, 25> crtcMode03{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, 21> attributeMode03{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// The 16 colours of the EGA, as 6-bit DAC values.
constexpr std::array<std::array<uint8_t, 3>, 16> egaColours{{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// One block of 24 hues walking round the colour wheel from blue over
// magenta, red, yellow, green and cyan back to blue, with the five levels
// of one intensity and saturation.
void fillHueBlock(Palette& p, int first, const std::array<uint8_t, 5>& l) {
    const uint8_t lo = l[0], hi = l[4];
    int i = first;
    auto put = [&](uint8_t r, uint8_t g, uint8_t b) { p[i++] = {r, g, b}; };
    for (int k = 0; k < 4; ++k) put(l[k], lo, hi);        // blue -> magenta
    for (int k = 4; k > 0; --k) put(hi, lo, l[k]);        // magenta -> red
    for (int k = 0; k < 4; ++k) put(hi, l[k], lo);        // red -> yellow
    for (int k = 4; k > 0; --k) put(l[k], hi, lo);        // yellow -> green
    for (int k = 0; k < 4; ++k) put(lo, hi, l[k]);        // green -> cyan
    for (int k = 4; k > 0; --k) put(lo, l[k], hi);        // cyan -> blue
}

Palette makeDefaultPalette() {
    Palette p{};
    for (int i = 0; i < 16; ++i) p[i] = egaColours[i];
    constexpr std::array<uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
    constexpr std::array<std::array<uint8_t, 5>, 9> levels{{
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    }};
    for (int b = 0; b < 9; ++b) fillHueBlock(p, 32 + 24 * b, levels[b]);
    return p;  // 248..255 stay black
}

// The text modes' 64-colour table (entries 0-63): each 6-bit value rgbRGB
// gives a component 42 for its primary bit and 21 for its secondary bit.
Palette makeTextPalette() {
    Palette p{};
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int primary, int secondary) {
            return static_cast<uint8_t>(((i >> primary) & 1) * 42 + ((i >> secondary) & 1) * 21);
        };
        p[i] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return p;
}

}  // namespace

const std::array<std::array<uint8_t, 3>, 256>& defaultPalette() {
    static const Palette palette = makeDefaultPalette();
    return palette;
}

}  // namespace emu

namespace emu::bios {

using namespace vgaregs;
using vga::glyphBytes;
using vga::textColumns;
using vga::textRows;
using vga::textWindowBytes;

namespace {

constexpr uint8_t blank = 0x20;
constexpr uint8_t greyOnBlack = 0x07;

uint8_t& character(Machine& m, int row, int column) {
    return m.planes[0][static_cast<size_t>(row * textColumns + column) * 2];
}

uint8_t& attribute(Machine& m, int row, int column) {
    return m.planes[1][static_cast<size_t>(row * textColumns + column) * 2];
}

// The CRTC's cursor location from the BIOS's cursor.
void setCursorLocation(Machine& m) {
    const unsigned location = static_cast<unsigned>(m.cursorRow * textColumns + m.cursorColumn);
    m.crtc[crtcCursorLocationHigh] = static_cast<uint8_t>(location >> 8);
    m.crtc[crtcCursorLocationLow] = static_cast<uint8_t>(location);
}

// The mode set's blank screen of grey on black, the font in plane 2, the
// cursor home.
void loadTextMode(Machine& m) {
    for (unsigned a = 0; a < textWindowBytes; a += 2) {
        m.planes[0][a] = blank;
        m.planes[1][a] = greyOnBlack;
    }
    for (unsigned c = 0; c < textFont.size(); ++c)
        std::copy(textFont[c].begin(), textFont[c].end(), m.planes[2].begin() + c * glyphBytes);
    m.cursorRow = 0;
    m.cursorColumn = 0;
    setCursorLocation(m);
}

// Every row one up, the last one blank in the attribute `fill`.
void scrollUp(Machine& m, uint8_t fill) {
    for (int r = 1; r < textRows; ++r) {
        for (int c = 0; c < textColumns; ++c) {
            character(m, r - 1, c) = character(m, r, c);
            attribute(m, r - 1, c) = attribute(m, r, c);
        }
    }
    for (int c = 0; c < textColumns; ++c) {
        character(m, textRows - 1, c) = blank;
        attribute(m, textRows - 1, c) = fill;
    }
}

void lineFeed(Machine& m) {
    if (m.cursorRow < textRows - 1) {
        ++m.cursorRow;
        return;
    }
    // The new line takes the attribute under the cursor, as the BIOS's
    // teletype does.
    scrollUp(m, attribute(m, m.cursorRow, m.cursorColumn));
}

}  // namespace

bool setModeRegisters(VgaRegisters& r, uint8_t mode) {
    r.attributeIndexState = true;
    const bool graphics = mode == biosGraphicsMode;
    if (!graphics && mode != biosTextMode) return false;
    const auto& seq = graphics ? sequencerMode13 : sequencerMode03;
    const auto& crtc = graphics ? crtcMode13 : crtcMode03;
    const auto& attr = graphics ? attributeMode13 : attributeMode03;
    r.sequencer.fill(0);
    for (size_t i = 0; i < seq.size(); ++i) r.sequencer[i] = seq[i];
    r.crtc.fill(0);
    for (size_t i = 0; i < crtc.size(); ++i) r.crtc[i] = crtc[i];
    r.attribute.fill(0);
    for (size_t i = 0; i < attr.size(); ++i) r.attribute[i] = attr[i];
    r.miscOutput = graphics ? 0x63 : 0x67;
    r.sequencerIndex = 0;
    r.crtcIndex = 0;
    r.attributeIndex = attrDisplayOn;
    r.dacWriteIndex = 0;
    r.dacComponent = 0;
    r.dacReadIndex = 0;
    r.dacReadComponent = 0;
    r.dacWriting = true;
    if (graphics) {
        r.dac = defaultPalette();
    } else {
        static const Palette text = makeTextPalette();
        r.dac = text;
    }
    r.videoMode = mode;
    r.textMode = !graphics;
    return true;
}

void setVideoMode(Machine& m, uint8_t mode) {
    if (!setModeRegisters(m, mode)) {
        m.noteUnmodelled(Unmodelled::VideoMode, 0, mode);
        return;
    }
    for (auto& plane : m.planes) plane.fill(0);
    if (m.textMode) loadTextMode(m);
}

void setCursor(Machine& m, uint8_t page, uint8_t row, uint8_t column) {
    // Page 0 is the only one the text mode shows here; the BIOS keeps the
    // others' cursors apart and leaves the CRTC's alone for them.
    if (page != 0) return;
    m.cursorRow = row;
    m.cursorColumn = column;
    setCursorLocation(m);
}

void teletype(Machine& m, uint8_t c) {
    m.cursorRow = std::clamp(m.cursorRow, 0, textRows - 1);
    m.cursorColumn = std::clamp(m.cursorColumn, 0, textColumns - 1);
    switch (c) {
    case 0x07: break;  // the bell: a beep, nothing on the screen
    case 0x08:
        if (m.cursorColumn > 0) --m.cursorColumn;
        break;
    case 0x0A: lineFeed(m); break;
    case 0x0D: m.cursorColumn = 0; break;
    default:
        // The character only: the attribute stays what the cell had. In the
        // graphics mode the BIOS would draw the glyph; nothing here writes
        // the screen in that mode, so only the cursor moves.
        if (m.textMode) character(m, m.cursorRow, m.cursorColumn) = c;
        if (++m.cursorColumn == textColumns) {
            m.cursorColumn = 0;
            lineFeed(m);
        }
        break;
    }
    setCursorLocation(m);
    m.record(Event::teletype(c, static_cast<uint8_t>(m.cursorRow), static_cast<uint8_t>(m.cursorColumn)));
}

}  // namespace emu::bios

// The VGA adapter's scan-out of the text mode: characters and attributes
// from planes 0 and 1, glyphs from the character maps in plane 2, colours
// through the Attribute Controller, the cursor and the blink attribute in
// their phase of the frame.

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/emu/scan_out.h"
#include "platform/emu/text_mode.h"
#include "platform/emu/vga_ports.h"

namespace emu::vga {

using namespace vgaregs;

namespace {

// Attribute Controller Mode Control (10h) and Colour Select (14h) bits.
constexpr uint8_t modeLineGraphics = 0x04;   // the ninth dot of C0h-DFh repeats the eighth
constexpr uint8_t modeBlink = 0x08;          // attribute bit 7 blinks, not a bright background
constexpr uint8_t modeColourSelect54 = 0x80; // palette bits 5-4 from Colour Select 1-0

// For each glyph row byte, the eight dots as bytes, FFh for a lit one, the
// leftmost (bit 7) first: a row of a cell is then drawn eight dots at a
// time. Made and used through memcpy, so the bytes' order is the dots' on
// any host.
const std::array<uint64_t, 256> dotMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (unsigned b = 0; b < 256; ++b) {
        uint8_t dots[8];
        for (unsigned d = 0; d < 8; ++d) dots[d] = (b & (0x80u >> d)) ? 0xFF : 0x00;
        std::memcpy(&masks[b], dots, 8);
    }
    return masks;
}();

}  // namespace

void scanOutText(const Machine& m, Picture& picture) {
    const int dots = (m.sequencer[seqClockingMode] & clockingEightDots) ? 8 : 9;
    const int columns = std::min<int>(m.crtc[crtcHorizontalDisplayEnd] + 1, Picture::textWidth / dots);
    const unsigned overflow = m.crtc[crtcOverflow];
    const int lines = std::min<int>(
        static_cast<int>((m.crtc[crtcVerticalDisplayEnd] | (overflow & 0x02u) << 7 | (overflow & 0x40u) << 3) + 1),
        Picture::textHeight);
    const int cellHeight = (m.crtc[crtcMaximumScanLine] & scanLineCountMask) + 1;
    const int width = columns * dots;
    if (picture.width != width || picture.height != lines) picture.resize(width, lines);
    if (!(m.attributeIndex & attrDisplayOn)) {
        std::fill(picture.index.begin(), picture.index.end(), m.attribute[attrOverscanColour]);
        return;
    }

    // The DAC entry of each of the 16 attribute colours.
    const uint8_t mode = m.attribute[attrModeControl];
    const uint8_t select = m.attribute[attrColourSelect];
    uint8_t dacIndex[16];
    for (int k = 0; k < 16; ++k) {
        const uint8_t p = m.attribute[k] & 0x3F;
        dacIndex[k] = (mode & modeColourSelect54)
                          ? static_cast<uint8_t>((p & 0x0F) | (select & 0x03) << 4 | (select & 0x0C) << 4)
                          : static_cast<uint8_t>(p | (select & 0x0C) << 4);
    }
    // The cursor blinks every 16 frames, characters with the blink
    // attribute every 32, each shown in the first half of its period.
    const bool cursorPhase = (m.frames & 8) == 0;
    const bool blinkPhase = (m.frames & 16) == 0;
    const uint8_t cursorStart = m.crtc[crtcCursorStart] & scanLineCountMask;
    const uint8_t cursorEnd = m.crtc[crtcCursorEnd] & scanLineCountMask;
    const bool cursorShown = cursorPhase && !(m.crtc[crtcCursorStart] & cursorOff) && cursorStart <= cursorEnd;
    const unsigned cursorAt = static_cast<unsigned>(m.crtc[crtcCursorLocationHigh] << 8 | m.crtc[crtcCursorLocationLow]);

    // Where each character map lies in plane 2: maps 0-3 at 16 KB steps,
    // 4-7 between them. Attribute bit 3 chooses map A, else map B.
    const uint8_t maps = m.sequencer[seqCharacterMapSelect];
    auto mapBase = [](unsigned n) { return (n & 3u) * 0x4000u + (n & 4u ? 0x2000u : 0u); };
    const unsigned mapA = mapBase(((maps >> 5) & 1u) << 2 | ((maps >> 2) & 3u));
    const unsigned mapB = mapBase(((maps >> 4) & 1u) << 2 | (maps & 3u));

    const unsigned start = startAddress(m);
    const unsigned pitch = lineStep(m.crtc[crtcOffset]);  // characters a row
    for (int y = 0; y < lines; ++y) {
        const int row = y / cellHeight, line = y % cellHeight;
        uint8_t* out = &picture.index[static_cast<size_t>(y) * static_cast<size_t>(width)];
        for (int column = 0; column < columns; ++column, out += dots) {
            const unsigned counter = start + static_cast<unsigned>(row) * pitch + static_cast<unsigned>(column);
            const uint16_t address = static_cast<uint16_t>(counter << 1);
            const uint8_t ch = m.planes[0][address];
            const uint8_t attr = m.planes[1][address];
            uint8_t fg = dacIndex[attr & 0x0F];
            uint8_t bg = dacIndex[(mode & modeBlink) ? (attr >> 4) & 0x07 : attr >> 4];
            if (counter == cursorAt && cursorShown && line >= cursorStart && line <= cursorEnd) {
                std::fill(out, out + dots, fg);
                continue;
            }
            if ((mode & modeBlink) && (attr & 0x80) && !blinkPhase) fg = bg;
            const unsigned base = (attr & 0x08) ? mapA : mapB;
            const uint8_t bits = line < 32 ? m.planes[2][(base + ch * glyphBytes + static_cast<unsigned>(line)) & 0xFFFFu] : 0;
            const uint64_t mask = dotMasks[bits];
            const uint64_t eight = (mask & (fg * 0x0101010101010101ull)) | (~mask & (bg * 0x0101010101010101ull));
            std::memcpy(out, &eight, 8);
            if (dots == 9) out[8] = ((mode & modeLineGraphics) && ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg : bg;
        }
    }
}

}  // namespace emu::vga

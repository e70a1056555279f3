/*
 * Draws a string glyph by glyph into an RGB picture, setting only dots that lie in both the
 * character's cell and the clip area; the position moves on for clipped characters too.
 */
#include "inside/text.h"

#include "platform/emu/font.h"

namespace inside {

int drawText(emu::RgbImage& image, int x, int y, std::string_view text, emu::Rgb ink, int columns) {
    return drawText(image, x, y, text, ink, columns, wholeOf(image));
}

int drawText(emu::RgbImage& image, int x, int y, std::string_view text, emu::Rgb ink, int columns, const Area& clip) {
    const Area c = meet(clip, wholeOf(image));
    int drawn = 0;
    for (const char ch : text) {
        if (drawn++ >= columns) break;
        const Area cell = meet(Area{x, y, glyphWidth, glyphHeight}, c);
        const auto& glyph = emu::textFont[static_cast<unsigned char>(ch)];
        for (int py = cell.y; py < cell.y + cell.h; ++py) {
            const unsigned dots = glyph[static_cast<size_t>(py - y)];
            if (dots == 0) continue;
            // Bit 7 is the leftmost dot: three dots in, the mask is 80h >> 3 = 10h.
            for (int px = cell.x; px < cell.x + cell.w; ++px)
                if (dots & (0x80u >> (px - x))) image.at(px, py) = ink;
        }
        x += glyphWidth;
    }
    return x;
}

}  // namespace inside

#include "inside/text.h"

#include "platform/emu/font.h"

namespace inside {

int drawText(emu::RgbImage& image, int x, int y, std::string_view text, emu::Rgb ink, int columns) {
    int drawn = 0;
    for (const char ch : text) {
        if (drawn++ >= columns) break;
        const auto& glyph = emu::textFont[static_cast<unsigned char>(ch)];
        for (int row = 0; row < glyphHeight; ++row) {
            const int py = y + row;
            if (py < 0 || py >= image.height) continue;
            for (int dot = 0; dot < glyphWidth; ++dot) {
                const int px = x + dot;
                if (px >= 0 && px < image.width && (glyph[static_cast<size_t>(row)] & (0x80u >> dot)))
                    image.at(px, py) = ink;
            }
        }
        x += glyphWidth;
    }
    return x;
}

}  // namespace inside

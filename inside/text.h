// Text drawn into an RGB picture with the emulated PC's own 8 x 16 glyphs
// (code page 437, as its text mode shows them), for the inside view's words.
#pragma once

#include <string_view>

#include "inside/area.h"
#include "platform/emu/emu.h"

namespace inside {

inline constexpr int glyphWidth = 8;
inline constexpr int glyphHeight = 16;

// text from (x, y), its top left corner, a glyph a character, clipped at the
// picture's edges and after `columns` characters; the lit dots in `ink`, the
// others left as they are. Returns the column after the last one drawn.
int drawText(emu::RgbImage& image, int x, int y, std::string_view text, emu::Rgb ink, int columns = 1 << 30);
// The same, only the dots within `clip`.
int drawText(emu::RgbImage& image, int x, int y, std::string_view text, emu::Rgb ink, int columns, const Area& clip);

}  // namespace inside

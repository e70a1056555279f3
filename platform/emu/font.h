// The glyphs of the emulated BIOS's text mode: 256 characters of 8 x 16
// dots in code page 437's order, a byte a row, bit 7 the leftmost dot. The
// table is made at build time from a Linux console font (see font_table.cpp
// and platform/emu/CMakeLists.txt); the mode set loads it into plane 2.
#pragma once

#include <array>
#include <cstdint>

namespace emu {

extern const std::array<std::array<uint8_t, 16>, 256> textFont;

}  // namespace emu

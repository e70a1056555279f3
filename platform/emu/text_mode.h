// Inside the emulated PC: video memory as the 80 x 25 text mode uses it,
// which the BIOS's mode set and teletype write (bios_video.cpp) and the
// scan-out reads (text_scan_out.cpp). The character of screen position i
// (counted from the start address) lies at offset 2i of plane 0, its
// attribute at the same offset of plane 1 (the CPU's B800:2i and B800:2i+1
// under odd/even addressing, the CRTC's word addressing), and the glyphs in
// plane 2: 32 bytes a character, one a scan line, bit 7 the leftmost dot.
#pragma once

#include <cstdint>

namespace emu::vga {

inline constexpr int textColumns = 80;
inline constexpr int textRows = 25;
inline constexpr unsigned glyphBytes = 32;           // plane 2 bytes per character
inline constexpr unsigned textWindowBytes = 0x8000;  // B8000h-BFFFFh

}  // namespace emu::vga

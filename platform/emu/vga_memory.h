// The VGA adapter's video memory: four planes of 64 KB behind the 64 KB
// window at A000h, which stores reach as the Sequencer's Map Mask and
// Memory Mode say (write mode 0, as the BIOS leaves it), and nothing while
// the text mode is on. A store of a byte is the program's innermost step,
// inline here.
#pragma once

#include <cstdint>

#include "platform/emu/machine.h"
#include "platform/vga_registers.h"

namespace emu::vga {

// One byte stored through the A000h window at offset: nothing in a text
// mode; with chain-4 the plane offset & 3 at offset & FFFCh, when the Map
// Mask enables it; otherwise each plane the Map Mask enables at offset.
inline void storeVideoByte(Machine& m, uint16_t offset, uint8_t value) {
    if (m.textMode) return;
    const unsigned mapMask = m.sequencer[vgaregs::seqMapMask];
    if (m.sequencer[vgaregs::seqMemoryMode] & vgaregs::memoryModeChain4) {
        const unsigned plane = offset & 3u;
        if (mapMask & (1u << plane)) m.planes[plane][offset & 0xFFFCu] = value;
        return;
    }
    if (mapMask & 1u) m.planes[0][offset] = value;
    if (mapMask & 2u) m.planes[1][offset] = value;
    if (mapMask & 4u) m.planes[2][offset] = value;
    if (mapMask & 8u) m.planes[3][offset] = value;
}

// count units of `size` bytes (2 or 4) of value, little-endian, stored
// through the window from offset upward, the offset wrapping at 64 KB: the
// same memory as count * size calls of storeVideoByte, a plane at a time.
void fillVideo(Machine& m, uint16_t offset, uint32_t value, unsigned size, uint32_t count);

}  // namespace emu::vga

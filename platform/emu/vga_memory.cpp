// The VGA adapter's video memory: the fills of the A000h window, and the
// text mode's view of the planes.

#include "platform/emu/vga_memory.h"

#include <algorithm>
#include <cstring>

namespace emu::vga {

using namespace vgaregs;

void fillVideo(Machine& m, uint16_t offset, uint32_t value, unsigned size, uint32_t count) {
    if (m.textMode) return;
    const unsigned mapMask = m.sequencer[seqMapMask] & allPlanes;
    if (mapMask == 0) return;
    // The window address a receives byte (a - offset) mod size of value, and
    // a fill of 64 KB or more meets every address: the window is a whole
    // number of units, so the bytes of a second round fall where the first
    // round's did and repeat them.
    const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{count} * size, 65536));
    uint8_t pattern[4];
    for (unsigned i = 0; i < 4; ++i) pattern[i] = static_cast<uint8_t>(value >> (8 * (i % size)));
    const bool uniform = pattern[0] == pattern[1] && pattern[1] == pattern[2] && pattern[2] == pattern[3];
    if (m.sequencer[seqMemoryMode] & memoryModeChain4) {
        for (uint32_t i = 0; i < bytes; ++i) {
            const uint16_t a = static_cast<uint16_t>(offset + i);
            const unsigned plane = a & 3u;
            if (mapMask & (1u << plane)) m.planes[plane][a & 0xFFFCu] = pattern[i % size];
        }
        return;
    }
    // The run up to the end of the window, then the rest from offset 0.
    const uint32_t first = std::min<uint32_t>(bytes, 65536u - offset);
    for (unsigned plane = 0; plane < 4; ++plane) {
        if (!(mapMask & (1u << plane))) continue;
        uint8_t* p = m.planes[plane].data();
        if (uniform) {
            std::memset(p + offset, pattern[0], first);
            std::memset(p, pattern[0], bytes - first);
        } else {
            for (uint32_t i = 0; i < first; ++i) p[offset + i] = pattern[i % size];
            for (uint32_t i = first; i < bytes; ++i) p[i - first] = pattern[i % size];
        }
    }
}

}  // namespace emu::vga

namespace emu {

uint8_t Machine::textMemory(uint16_t offset) const { return planes[offset & 1u][offset & 0xFFFEu]; }

}  // namespace emu

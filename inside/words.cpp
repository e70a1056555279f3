/*
 * Makes the short phrases for register values: a printf into a string, cut to its fixed buffer,
 * and a plane mask put into words.
 */
#include "inside/words.h"

#include <cstdarg>
#include <cstdio>

#include "platform/vga_registers.h"

namespace inside {

std::string format(const char* f, ...) {
    char text[256];
    va_list args;
    va_start(args, f);
    std::vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

std::string planeList(uint8_t mask) {
    // The upper bits go first: F4h becomes 04h and reads "plane 2".
    mask &= vgaregs::allPlanes;
    if (mask == 0) return "no plane";
    if (mask == vgaregs::allPlanes) return "planes 0-3";
    std::string list;
    int count = 0;
    for (int p = 0; p < 4; ++p) {
        if (!(mask & (1 << p))) continue;
        list += (count++ ? ", " : "") + std::to_string(p);
    }
    return (count == 1 ? "plane " : "planes ") + list;
}

}  // namespace inside

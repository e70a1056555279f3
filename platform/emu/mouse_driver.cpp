// The DOS mouse driver of the emulated PC (INT 33h).

#include "platform/emu/mouse_driver.h"

#include <algorithm>

namespace emu::mouse {

uint16_t reset(Machine& m) {
    if (!m.mousePresent) return 0;
    m.mouseX = rangeX / 2;
    m.mouseY = rangeY / 2;
    m.mouseButtons = 0;
    return 0xFFFF;
}

MouseRegisters status(const Machine& m) {
    int x = std::clamp(m.mouseX, 0, rangeX - 1);
    const int y = std::clamp(m.mouseY, 0, rangeY - 1);
    if (m.videoMode == 0x13) x &= ~1;  // mode 13h: even columns only
    return MouseRegisters{m.mouseButtons, static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
}

}  // namespace emu::mouse

namespace emu {

void Machine::setMouse(int x, int y, uint16_t buttons) {
    mouseX = std::clamp(x, 0, mouse::rangeX - 1);
    mouseY = std::clamp(y, 0, mouse::rangeY - 1);
    mouseButtons = buttons;
}

}  // namespace emu

// The words of the emulated keyboard's BIOS, for the tests of the BIOS and
// of the script's key names.
#pragma once

#include <cstdint>
#include <iomanip>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emu/bios_keyboard.h"

namespace testsupport {

// A buffer word as the tables write it, "1E61h", or "nothing".
inline std::string hex(std::optional<uint16_t> w) {
    if (!w) return "nothing";
    std::ostringstream s;
    s << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << *w << 'h';
    return s.str();
}

// Every word the BIOS puts into its buffer: each key pressed alone or with
// Shift, Ctrl or Alt, under each setting of Num Lock and Caps Lock.
inline std::set<uint16_t> everyBiosWord() {
    using emu::keyboard::BiosKeyboard;
    using emu::keyboard::KeyEvent;
    using emu::keyboard::ScanKey;
    constexpr ScanKey leftShift{0x2A}, leftCtrl{0x1D}, leftAlt{0x38};
    std::set<uint16_t> words;
    for (const uint8_t locks : {uint8_t{0}, BiosKeyboard::numLock, uint8_t{BiosKeyboard::numLock | BiosKeyboard::capsLock},
                                BiosKeyboard::capsLock})
        for (const std::vector<ScanKey>& held : {std::vector<ScanKey>{}, {leftShift}, {leftCtrl}, {leftAlt}})
            for (const bool e0 : {false, true})
                for (unsigned code = 1; code < 0x80; ++code) {
                    BiosKeyboard kb;
                    kb.shiftFlags = locks;
                    for (const ScanKey h : held) kb.event(KeyEvent::press(h));
                    if (const std::optional<uint16_t> w = kb.event(KeyEvent::press(ScanKey{static_cast<uint8_t>(code), e0})))
                        words.insert(*w);
                }
    return words;
}

}  // namespace testsupport

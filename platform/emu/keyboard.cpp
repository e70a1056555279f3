// The keyboard BIOS of the emulated PC: INT 09h's translation of set-1 scan
// codes into keyboard buffer words for the US layout of the 101/102-key
// keyboard, and INT 16h's compatible view of them.

#include "platform/emu/keyboard.h"

#include <array>

namespace emu::keyboard {

namespace {

using BK = BiosKeyboard;

// What a key puts into the buffer alone, with Shift, with Ctrl and with Alt
// held; 0 where it puts nothing (0000h, Ctrl+Break, is made elsewhere).
// Alt goes before Ctrl and Ctrl before Shift: Ctrl+Alt+a is Alt+a, and
// Ctrl+Shift+a is Ctrl+a. Caps Lock swaps the first two of the letters.
struct Words {
    uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

struct MainKey {
    uint8_t code;
    Words words;
};

// The keys without the E0h prefix. For the keypad's digit keys `normal` is
// the cursor key (Num Lock off) and `shift` the digit (Num Lock on, or off
// with Shift); with Alt they are the digits a BIOS adds up into a character.
constexpr MainKey mainKeyList[] = {
    {0x01, {0x011B, 0x011B, 0x011B, 0x0100}},  // Esc
    {0x02, {0x0231, 0x0221, 0, 0x7800}},       // 1 !
    {0x03, {0x0332, 0x0340, 0x0300, 0x7900}},  // 2 @   Ctrl: NUL
    {0x04, {0x0433, 0x0423, 0, 0x7A00}},       // 3 #
    {0x05, {0x0534, 0x0524, 0, 0x7B00}},       // 4 $
    {0x06, {0x0635, 0x0625, 0, 0x7C00}},       // 5 %
    {0x07, {0x0736, 0x075E, 0x071E, 0x7D00}},  // 6 ^   Ctrl: RS
    {0x08, {0x0837, 0x0826, 0, 0x7E00}},       // 7 &
    {0x09, {0x0938, 0x092A, 0, 0x7F00}},       // 8 *
    {0x0A, {0x0A39, 0x0A28, 0, 0x8000}},       // 9 (
    {0x0B, {0x0B30, 0x0B29, 0, 0x8100}},       // 0 )
    {0x0C, {0x0C2D, 0x0C5F, 0x0C1F, 0x8200}},  // - _   Ctrl: US
    {0x0D, {0x0D3D, 0x0D2B, 0, 0x8300}},       // = +
    {0x0E, {0x0E08, 0x0E08, 0x0E7F, 0x0E00}},  // Backspace; Ctrl: DEL
    {0x0F, {0x0F09, 0x0F00, 0x9400, 0xA500}},  // Tab
    {0x10, {0x1071, 0x1051, 0x1011, 0x1000}},  // q
    {0x11, {0x1177, 0x1157, 0x1117, 0x1100}},  // w
    {0x12, {0x1265, 0x1245, 0x1205, 0x1200}},  // e
    {0x13, {0x1372, 0x1352, 0x1312, 0x1300}},  // r
    {0x14, {0x1474, 0x1454, 0x1414, 0x1400}},  // t
    {0x15, {0x1579, 0x1559, 0x1519, 0x1500}},  // y
    {0x16, {0x1675, 0x1655, 0x1615, 0x1600}},  // u
    {0x17, {0x1769, 0x1749, 0x1709, 0x1700}},  // i
    {0x18, {0x186F, 0x184F, 0x180F, 0x1800}},  // o
    {0x19, {0x1970, 0x1950, 0x1910, 0x1900}},  // p
    {0x1A, {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00}},  // [ {   Ctrl: ESC
    {0x1B, {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00}},  // ] }   Ctrl: GS
    {0x1C, {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}},  // Enter; Ctrl: LF
    {0x1E, {0x1E61, 0x1E41, 0x1E01, 0x1E00}},  // a
    {0x1F, {0x1F73, 0x1F53, 0x1F13, 0x1F00}},  // s
    {0x20, {0x2064, 0x2044, 0x2004, 0x2000}},  // d
    {0x21, {0x2166, 0x2146, 0x2106, 0x2100}},  // f
    {0x22, {0x2267, 0x2247, 0x2207, 0x2200}},  // g
    {0x23, {0x2368, 0x2348, 0x2308, 0x2300}},  // h
    {0x24, {0x246A, 0x244A, 0x240A, 0x2400}},  // j
    {0x25, {0x256B, 0x254B, 0x250B, 0x2500}},  // k
    {0x26, {0x266C, 0x264C, 0x260C, 0x2600}},  // l
    {0x27, {0x273B, 0x273A, 0, 0x2700}},       // ; :
    {0x28, {0x2827, 0x2822, 0, 0x2800}},       // ' "
    {0x29, {0x2960, 0x297E, 0, 0x2900}},       // ` ~
    {0x2B, {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00}},  // \ |   Ctrl: FS
    {0x2C, {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}},  // z
    {0x2D, {0x2D78, 0x2D58, 0x2D18, 0x2D00}},  // x
    {0x2E, {0x2E63, 0x2E43, 0x2E03, 0x2E00}},  // c
    {0x2F, {0x2F76, 0x2F56, 0x2F16, 0x2F00}},  // v
    {0x30, {0x3062, 0x3042, 0x3002, 0x3000}},  // b
    {0x31, {0x316E, 0x314E, 0x310E, 0x3100}},  // n
    {0x32, {0x326D, 0x324D, 0x320D, 0x3200}},  // m
    {0x33, {0x332C, 0x333C, 0, 0x3300}},       // , <
    {0x34, {0x342E, 0x343E, 0, 0x3400}},       // . >
    {0x35, {0x352F, 0x353F, 0, 0x3500}},       // / ?
    {0x37, {0x372A, 0x372A, 0x9600, 0x3700}},  // keypad *
    {0x39, {0x3920, 0x3920, 0x3920, 0x3920}},  // Space
    {0x3B, {0x3B00, 0x5400, 0x5E00, 0x6800}},  // F1
    {0x3C, {0x3C00, 0x5500, 0x5F00, 0x6900}},  // F2
    {0x3D, {0x3D00, 0x5600, 0x6000, 0x6A00}},  // F3
    {0x3E, {0x3E00, 0x5700, 0x6100, 0x6B00}},  // F4
    {0x3F, {0x3F00, 0x5800, 0x6200, 0x6C00}},  // F5
    {0x40, {0x4000, 0x5900, 0x6300, 0x6D00}},  // F6
    {0x41, {0x4100, 0x5A00, 0x6400, 0x6E00}},  // F7
    {0x42, {0x4200, 0x5B00, 0x6500, 0x6F00}},  // F8
    {0x43, {0x4300, 0x5C00, 0x6600, 0x7000}},  // F9
    {0x44, {0x4400, 0x5D00, 0x6700, 0x7100}},  // F10
    {0x47, {0x4700, 0x4737, 0x7700, 0}},       // keypad 7 Home
    {0x48, {0x4800, 0x4838, 0x8D00, 0}},       // keypad 8 Up
    {0x49, {0x4900, 0x4939, 0x8400, 0}},       // keypad 9 PgUp
    {0x4A, {0x4A2D, 0x4A2D, 0x8E00, 0x4A00}},  // keypad -
    {0x4B, {0x4B00, 0x4B34, 0x7300, 0}},       // keypad 4 Left
    {0x4C, {0x4C00, 0x4C35, 0x8F00, 0}},       // keypad 5
    {0x4D, {0x4D00, 0x4D36, 0x7400, 0}},       // keypad 6 Right
    {0x4E, {0x4E2B, 0x4E2B, 0x9000, 0x4E00}},  // keypad +
    {0x4F, {0x4F00, 0x4F31, 0x7500, 0}},       // keypad 1 End
    {0x50, {0x5000, 0x5032, 0x9100, 0}},       // keypad 2 Down
    {0x51, {0x5100, 0x5133, 0x7600, 0}},       // keypad 3 PgDn
    {0x52, {0x5200, 0x5230, 0x9200, 0}},       // keypad 0 Ins
    {0x53, {0x5300, 0x532E, 0x9300, 0}},       // keypad . Del
    {0x56, {0x565C, 0x567C, 0, 0}},            // the 102nd key, \ | in the US layout
    {0x57, {0x8500, 0x8700, 0x8900, 0x8B00}},  // F11
    {0x58, {0x8600, 0x8800, 0x8A00, 0x8C00}},  // F12
};

constexpr size_t mainKeyCount = 0x59;

constexpr std::array<Words, mainKeyCount> makeMainKeys() {
    std::array<Words, mainKeyCount> keys{};
    for (const MainKey& k : mainKeyList) keys[k.code] = k.words;
    return keys;
}
constexpr std::array<Words, mainKeyCount> mainKeys = makeMainKeys();

// The keys with the E0h prefix that give a word. Shift changes none of them:
// the grey cursor keys stay cursor keys whatever Shift and Num Lock say.
struct E0Key {
    uint8_t code;
    uint16_t normal, ctrl, alt;
};
constexpr E0Key e0Keys[] = {
    {0x1C, 0xE00D, 0xE00A, 0xA600},  // keypad Enter
    {0x35, 0xE02F, 0x9500, 0xA400},  // keypad /
    {0x37, 0, 0x7200, 0},            // Print Screen: INT 05h alone, SysRq with Alt
    {0x47, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x48, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x49, 0x49E0, 0x84E0, 0x9900},  // PgUp
    {0x4B, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4D, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x4F, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x50, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x51, 0x51E0, 0x76E0, 0xA100},  // PgDn
    {0x52, 0x52E0, 0x92E0, 0xA200},  // Insert
    {0x53, 0x53E0, 0x93E0, 0xA300},  // Delete
};

constexpr bool isKeypadDigit(uint8_t code) {
    return code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4E;
}

constexpr bool isLetter(const Words& w) {
    const unsigned c = w.normal & 0xFFu;
    return c >= 'a' && c <= 'z';
}

}  // namespace

std::optional<uint16_t> BiosKeyboard::event(KeyEvent e) {
    const bool down = !e.isBreak();
    const ScanKey k = e.key();
    auto hold = [down](uint8_t& byte, uint8_t bit) {
        byte = static_cast<uint8_t>(down ? byte | bit : byte & ~bit);
    };
    // A lock key toggles on its first make only; its break lets it go.
    auto lock = [&](uint8_t on, uint8_t held) {
        if (!down) {
            shiftFlags2 = static_cast<uint8_t>(shiftFlags2 & ~held);
        } else if (!(shiftFlags2 & held)) {
            shiftFlags2 = static_cast<uint8_t>(shiftFlags2 | held);
            shiftFlags = static_cast<uint8_t>(shiftFlags ^ on);
        }
    };
    const bool ctrlHeld = shiftFlags & ctrl;

    switch (k.code) {
    case 0x2A:
    case 0x36:
        // With E0h these are the Shift makes and breaks the keyboard itself
        // sends around a grey key, so that a BIOS without E0h support sees
        // the keypad key unshifted: none of the user's.
        if (!k.e0) hold(shiftFlags, k.code == 0x2A ? leftShift : rightShift);
        return std::nullopt;
    case 0x1D:
        if (k.e0) hold(keyboardFlags3, rightCtrlDown);
        else hold(shiftFlags2, leftCtrlDown);
        shiftFlags = static_cast<uint8_t>(
            ((shiftFlags2 & leftCtrlDown) || (keyboardFlags3 & rightCtrlDown)) ? shiftFlags | ctrl
                                                                               : shiftFlags & ~ctrl);
        return std::nullopt;
    case 0x38:
        if (k.e0) hold(keyboardFlags3, rightAltDown);
        else hold(shiftFlags2, leftAltDown);
        shiftFlags = static_cast<uint8_t>(
            ((shiftFlags2 & leftAltDown) || (keyboardFlags3 & rightAltDown)) ? shiftFlags | alt
                                                                             : shiftFlags & ~alt);
        return std::nullopt;
    case 0x3A:
        if (!k.e0) lock(capsLock, capsLockDown);
        return std::nullopt;
    case 0x45:
        // Ctrl+Num Lock is Pause on the 84-key keyboard, and stays it: no toggle.
        if (!k.e0 && !(down && ctrlHeld)) lock(numLock, numLockDown);
        return std::nullopt;
    case 0x46:
        // Ctrl+Scroll Lock and Ctrl+Pause are Break; Pause alone suspends the
        // PC until the next key, which this BIOS does not.
        if (down && ctrlHeld) return uint16_t{0x0000};
        if (!k.e0) lock(scrollLock, scrollLockDown);
        return std::nullopt;
    case 0x54:
        // SysRq (Alt+Print Screen): INT 15h AH=85h, nothing in the buffer.
        if (!k.e0) hold(shiftFlags2, sysReqDown);
        return std::nullopt;
    default:
        break;
    }
    if (!down) {
        if (k.code == 0x52) shiftFlags2 = static_cast<uint8_t>(shiftFlags2 & ~insertDown);
        return std::nullopt;
    }

    const bool altHeld = shiftFlags & alt;
    const bool shiftHeld = shiftFlags & (leftShift | rightShift);
    if (altHeld && ctrlHeld && k.code == 0x53) return std::nullopt;  // Ctrl+Alt+Del

    // Insert toggles the insert state and gives its word; held, it does not
    // repeat.
    auto insertKey = [&](uint16_t word) -> std::optional<uint16_t> {
        if (shiftFlags2 & insertDown) return std::nullopt;
        shiftFlags2 = static_cast<uint8_t>(shiftFlags2 | insertDown);
        shiftFlags = static_cast<uint8_t>(shiftFlags ^ insert);
        return word;
    };

    uint16_t word = 0;
    if (k.e0) {
        const E0Key* key = nullptr;
        for (const E0Key& candidate : e0Keys)
            if (candidate.code == k.code) key = &candidate;
        if (!key) return std::nullopt;  // the Windows keys and the like
        word = altHeld ? key->alt : ctrlHeld ? key->ctrl : key->normal;
        if (word == 0) return std::nullopt;
        if (!altHeld && !ctrlHeld && k.code == 0x52) return insertKey(word);
        return word;
    }
    if (k.code >= mainKeyCount) return std::nullopt;
    const Words& w = mainKeys[k.code];
    if (altHeld) {
        word = w.alt;
    } else if (ctrlHeld) {
        word = w.ctrl;
    } else if (isKeypadDigit(k.code)) {
        const bool digits = ((shiftFlags & numLock) != 0) != shiftHeld;
        word = digits ? w.shift : w.normal;
        if (!digits && k.code == 0x52) return insertKey(word);
    } else {
        const bool shifted = (isLetter(w) && (shiftFlags & capsLock)) ? !shiftHeld : shiftHeld;
        word = shifted ? w.shift : w.normal;
    }
    if (word == 0) return std::nullopt;
    return word;
}

uint16_t BiosKeyboard::extendedShiftStatus() const {
    unsigned held = 0;
    if (shiftFlags2 & leftCtrlDown) held |= 0x01;
    if (shiftFlags2 & leftAltDown) held |= 0x02;
    if (keyboardFlags3 & rightCtrlDown) held |= 0x04;
    if (keyboardFlags3 & rightAltDown) held |= 0x08;
    if (shiftFlags2 & scrollLockDown) held |= 0x10;
    if (shiftFlags2 & numLockDown) held |= 0x20;
    if (shiftFlags2 & capsLockDown) held |= 0x40;
    if (shiftFlags2 & sysReqDown) held |= 0x80;
    return static_cast<uint16_t>(held << 8 | shiftFlags);
}

// An IBM-compatible BIOS keeps every word in the buffer and sorts them out
// as INT 16h reads them: what an 84-key keyboard's BIOS could give has a
// scan code up to 84h (Ctrl+PgUp), and of those with 00h for a character
// the Alt combinations of the punctuation keys, Esc, Backspace, Enter and
// the keypad's grey keys are new, as is keypad 5 without Num Lock.
bool enhancedOnly(uint16_t word) {
    const unsigned scan = word >> 8, character = word & 0xFFu;
    if (scan == 0xE0) return false;  // keypad Enter and /: read as the main keys'
    if (scan > 0x84) return true;
    if (character != 0) return false;
    switch (scan) {
    case 0x01: case 0x0E: case 0x1A: case 0x1B: case 0x1C: case 0x27: case 0x28: case 0x29:
    case 0x2B: case 0x33: case 0x34: case 0x35: case 0x37: case 0x4A: case 0x4C: case 0x4E:
        return true;
    default:
        return false;
    }
}

uint16_t compatibleForm(uint16_t word) {
    const unsigned scan = word >> 8, character = word & 0xFFu;
    if (scan == 0xE0) return static_cast<uint16_t>((character == 0x0D || character == 0x0A ? 0x1C00u : 0x3500u) | character);
    if (character == 0xE0 && scan != 0) return static_cast<uint16_t>(scan << 8);
    return word;
}

}  // namespace emu::keyboard

// The keyboard BIOS of the emulated PC: INT 09h's translation of set-1 scan
// codes into keyboard buffer words for the US layout of the 101/102-key
// keyboard, the keyboard buffer, and INT 16h's view of it.

#include "platform/emu/bios_keyboard.h"

#include <array>

#include "platform/emu/bios_key_table.h"
#include "platform/emu/machine.h"

namespace emu::keyboard {

namespace {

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

// The modifier and lock keys and SysRq, with or without E0h: they change
// the shift state and put nothing into the buffer (but Break).
constexpr bool isShiftStateKey(uint8_t code) {
    switch (code) {
    case 0x1D: case 0x2A: case 0x36: case 0x38: case 0x3A: case 0x45: case 0x46: case 0x54: return true;
    default: return false;
    }
}

}  // namespace

std::optional<uint16_t> BiosKeyboard::event(KeyEvent e) {
    const ScanKey k = e.key();
    if (isShiftStateKey(k.code)) return shiftStateEvent(k, !e.isBreak());
    if (e.isBreak()) {
        if (k.code == 0x52) shiftFlags2 = static_cast<uint8_t>(shiftFlags2 & ~insertDown);
        return std::nullopt;
    }
    if ((shiftFlags & alt) && (shiftFlags & ctrl) && k.code == 0x53) return std::nullopt;  // Ctrl+Alt+Del
    return k.e0 ? greyKeyWord(k.code) : mainKeyWord(k.code);
}

std::optional<uint16_t> BiosKeyboard::shiftStateEvent(ScanKey k, bool down) {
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
    default:  // 0x54
        // SysRq (Alt+Print Screen): INT 15h AH=85h, nothing in the buffer.
        if (!k.e0) hold(shiftFlags2, sysReqDown);
        return std::nullopt;
    }
}

// Insert toggles the insert state and gives its word; held, it does not
// repeat.
std::optional<uint16_t> BiosKeyboard::insertKey(uint16_t word) {
    if (shiftFlags2 & insertDown) return std::nullopt;
    shiftFlags2 = static_cast<uint8_t>(shiftFlags2 | insertDown);
    shiftFlags = static_cast<uint8_t>(shiftFlags ^ insert);
    return word;
}

std::optional<uint16_t> BiosKeyboard::greyKeyWord(uint8_t code) {
    const bool altHeld = shiftFlags & alt, ctrlHeld = shiftFlags & ctrl;
    const E0Key* key = nullptr;
    for (const E0Key& candidate : e0Keys)
        if (candidate.code == code) key = &candidate;
    if (!key) return std::nullopt;  // the Windows keys and the like
    const uint16_t word = altHeld ? key->alt : ctrlHeld ? key->ctrl : key->normal;
    if (word == 0) return std::nullopt;
    if (!altHeld && !ctrlHeld && code == 0x52) return insertKey(word);
    return word;
}

std::optional<uint16_t> BiosKeyboard::mainKeyWord(uint8_t code) {
    if (code >= mainKeyCount) return std::nullopt;
    const bool altHeld = shiftFlags & alt, ctrlHeld = shiftFlags & ctrl;
    const bool shiftHeld = shiftFlags & (leftShift | rightShift);
    const Words& w = mainKeys[code];
    uint16_t word = 0;
    if (altHeld) {
        word = w.alt;
    } else if (ctrlHeld) {
        word = w.ctrl;
    } else if (isKeypadDigit(code)) {
        const bool digits = ((shiftFlags & numLock) != 0) != shiftHeld;
        word = digits ? w.shift : w.normal;
        if (!digits && code == 0x52) return insertKey(word);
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

bool keyWaiting(Machine& m) {
    if (m.onKeyPoll) m.onKeyPoll();
    while (!m.keys.empty() && enhancedOnly(m.keys.front())) m.keys.pop_front();
    return !m.keys.empty();
}

uint8_t readCharacter(Machine& m) {
    if (m.keys.empty()) return 0;
    const auto c = static_cast<uint8_t>(compatibleForm(m.keys.front()));
    m.keys.pop_front();
    return c;
}

}  // namespace emu::keyboard

namespace emu {

bool Machine::pressKey(uint16_t word) {
    if (keys.size() >= keyBufferSize) return false;  // the BIOS beeps and drops it
    keys.push_back(word);
    if (onKeyStored) onKeyStored(word);
    return true;
}

void Machine::keyEvent(keyboard::KeyEvent e) {
    const std::optional<uint16_t> word = keyboard.event(e);
    if (!word) return;
    if (*word == 0x0000) keys.clear();  // Ctrl+Break
    pressKey(*word);
}

}  // namespace emu

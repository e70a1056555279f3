// The keyboard of the emulated PC and its BIOS: the keys and the events the
// keyboard controller delivers (scan code set 1, as the controller hands it
// to INT 09h), INT 09h's translation into the words of the keyboard buffer,
// and INT 16h's view of them. The layout is the US one of a 101/102-key
// keyboard.
#pragma once

#include <cstdint>
#include <optional>

namespace emu {
struct Machine;
}

namespace emu::keyboard {

// A physical key: its set-1 make code (01h-7Fh) and whether the keyboard
// sends E0h before it (the grey cursor block, the right Ctrl and Alt, keypad
// Enter and /, ...).
struct ScanKey {
    uint8_t code = 0;
    bool e0 = false;
    bool operator==(const ScanKey&) const = default;
};

// Pause/Break is the one key whose press is no make code: alone it sends
// E1 1D 45 E1 9D C5, which a BIOS takes for Pause, and with Ctrl held E0 46
// E0 C6, Break. Here it is E0 46 either way; the BIOS below tells the two
// apart by Ctrl. Print Screen is E0 37 (with Alt the keyboard sends 54h,
// SysRq, instead).
inline constexpr ScanKey pauseKey{0x46, true};
inline constexpr ScanKey printScreenKey{0x37, true};

// One event as the keyboard controller delivers it: the make code, or the
// break code (the make code with bit 7 set) when the key is let go, and the
// E0h prefix. A key held down repeats its make code.
struct KeyEvent {
    uint8_t code = 0;
    bool e0 = false;
    bool operator==(const KeyEvent&) const = default;

    static constexpr KeyEvent press(ScanKey k) { return {k.code, k.e0}; }
    static constexpr KeyEvent release(ScanKey k) { return {static_cast<uint8_t>(k.code | 0x80u), k.e0}; }
    constexpr bool isBreak() const { return (code & 0x80u) != 0; }
    constexpr ScanKey key() const { return {static_cast<uint8_t>(code & 0x7Fu), e0}; }
};

// The BIOS's keyboard state and its INT 09h translation. The bytes hold what
// a BIOS keeps at 0040:0017, 0040:0018 and 0040:0096.
//
// Num Lock is on at power-on: a BIOS that finds a 101/102-key keyboard
// commonly leaves it on after its self-test.
struct BiosKeyboard {
    // 0040:0017
    static constexpr uint8_t rightShift = 0x01;
    static constexpr uint8_t leftShift = 0x02;
    static constexpr uint8_t ctrl = 0x04;          // either Ctrl held
    static constexpr uint8_t alt = 0x08;           // either Alt held
    static constexpr uint8_t scrollLock = 0x10;    // the toggles: on
    static constexpr uint8_t numLock = 0x20;
    static constexpr uint8_t capsLock = 0x40;
    static constexpr uint8_t insert = 0x80;
    // 0040:0018: keys held
    static constexpr uint8_t leftCtrlDown = 0x01;
    static constexpr uint8_t leftAltDown = 0x02;
    static constexpr uint8_t sysReqDown = 0x04;
    static constexpr uint8_t scrollLockDown = 0x10;
    static constexpr uint8_t numLockDown = 0x20;
    static constexpr uint8_t capsLockDown = 0x40;
    static constexpr uint8_t insertDown = 0x80;
    // 0040:0096
    static constexpr uint8_t rightCtrlDown = 0x04;
    static constexpr uint8_t rightAltDown = 0x08;
    static constexpr uint8_t enhancedKeyboard = 0x10;  // a 101/102-key keyboard is attached

    uint8_t shiftFlags = numLock;              // 0040:0017
    uint8_t shiftFlags2 = 0;                   // 0040:0018
    uint8_t keyboardFlags3 = enhancedKeyboard; // 0040:0096 (only the bits above)

    // One event from the controller. Returns the word the BIOS puts into the
    // keyboard buffer, as INT 16h AH=10h reads it: scan code in the high
    // byte, the character in the low one; 00h there for a key without one
    // (F1, Alt+letter), E0h for a key of the grey block; E0h as the scan code
    // for keypad Enter and /. Nothing for a modifier or lock key, a release,
    // a repeat of Insert or of a lock key, a key this BIOS gives no code for
    // in the shift state (Ctrl+1), and the keys a BIOS handles itself:
    // Print Screen, SysRq, Pause, Ctrl+Num Lock (pause), Ctrl+Alt+Del (a PC
    // restarts; this one does not) and the Alt+keypad digits (a BIOS adds
    // them up into a character that it puts there when Alt is let go; here
    // a release never puts anything there, so they are only swallowed).
    // Ctrl+Break (Ctrl with Pause/Break or Scroll Lock) gives 0000h; a BIOS
    // empties the buffer before it puts that word there.
    std::optional<uint16_t> event(KeyEvent e);

    // INT 16h AH=12h: AL the byte at 0040:0017; AH bit 0 left Ctrl, 1 left
    // Alt, 2 right Ctrl, 3 right Alt, 4 Scroll Lock, 5 Num Lock, 6 Caps Lock
    // and 7 SysRq held.
    uint16_t extendedShiftStatus() const;

private:
    // The parts of event: a modifier, lock or SysRq key (pressed or let go);
    // the press of a grey key (E0h) and of a main key; Insert's toggle.
    std::optional<uint16_t> shiftStateEvent(ScanKey k, bool down);
    std::optional<uint16_t> greyKeyWord(uint8_t code);
    std::optional<uint16_t> mainKeyWord(uint8_t code);
    std::optional<uint16_t> insertKey(uint16_t word);
};

// Whether word is a keystroke of the enhanced keyboard that an 83/84-key
// keyboard's BIOS never gave (F11, F12, Alt+Tab, Ctrl+Up, Alt+Enter, the
// keypad 5 without Num Lock, ...). INT 16h AH=00h and AH=01h of an IBM-
// compatible BIOS take such words out of the buffer without reporting them.
bool enhancedOnly(uint16_t word);

// The word as INT 16h AH=00h/01h report it: E0h in the low byte becomes
// 00h (the grey cursor keys read like the keypad's), and keypad Enter and /
// (scan code E0h) get the scan codes 1Ch and 35h of the main Enter and /.
// Any other word is returned as it is.
uint16_t compatibleForm(uint16_t word);

// ---- the keyboard buffer (Machine::keys) --------------------------------------
// Machine::pressKey and Machine::keyEvent fill it; these are what INT 16h
// and DOS read of it.

// INT 16h AH=01h: after the onKeyPoll hook, the enhanced keyboard's words
// at the head of the buffer are taken out unreported (enhancedOnly); true
// when a key is waiting, which stays in the buffer.
bool keyWaiting(Machine& m);

// The next keystroke out of the buffer in its compatible form, as INT 16h
// AH=00h gives it: its character (00h for an extended key), or 00h when the
// buffer is empty.
uint8_t readCharacter(Machine& m);

}  // namespace emu::keyboard

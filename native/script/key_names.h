// The key names of the capture script: a name into the keyboard events that
// typing it means, and a keystroke (the BIOS's word) into the plainest name
// that types it. The keys are those of platform/emu/bios_keyboard.h, the US
// layout of a 101/102-key keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emu/bios_keyboard.h"

namespace native {

// A key name parsed into the events that typing it means: the modifiers
// down (Ctrl, Alt, Shift), the key down, the key up, the modifiers up.
//   a, 1, -, [    a character of the main block: the key that gives it
//   A, !, {, ~    a shifted one: Shift and that key (case matters)
//   Enter Esc Escape Backspace Tab Space F1..F12 Up Down Left Right Home End
//   PageUp PageDown Insert Delete (the grey block) KP0..KP9 KPPeriod KPEnter
//   KPPlus KPMinus KPMultiply KPDivide PrintScreen Pause ScrollLock NumLock
//   CapsLock Shift RightShift Ctrl RightCtrl Alt RightAlt LeftWin RightWin
//   Menu NonUSBackslash (the 102nd key), and a few other spellings (Return,
//   PgUp, ...): any case
//   Shift+ Ctrl+ Alt+   before the key, in any order and case: held around it
// A name says which keys are typed, not which character comes out: with
// Caps Lock on, "a" gives 'A'.
struct ParsedKeyName {
    bool ok = false;
    std::string error;            // what was wrong, when !ok
    std::vector<emu::keyboard::KeyEvent> events;
};
ParsedKeyName parseKeyName(std::string_view name);

// A name whose events, typed on a keyboard in the given state, put exactly
// the word into the buffer, in the plainest form there is: a character ("a",
// "A", "!"), else a key name ("Enter", "KP7"), else one modifier before
// either ("Shift+Tab", "Ctrl+c", "Alt+F4"). Never the script's comment
// character ('#' is "Shift+3"). Nothing when no key gives the word
// (Alt+keypad characters, for one).
std::optional<std::string> keyName(uint16_t word,
                                   const emu::keyboard::BiosKeyboard& state = emu::keyboard::BiosKeyboard{});

}  // namespace native

// The keys of the host's keyboard as the emulated PC's: an SDL scancode (a
// physical key position, whatever the host's layout) to the set-1 make code
// and E0h prefix of the key in the same place on a PC keyboard.
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "platform/emu/bios_keyboard.h"

namespace native {

// The PC key at scancode's position, for each key of a 104/105-key keyboard
// (the ISO keyboard's key left of Enter is the US keyboard's \ key, 2Bh, as
// on a PC; Pause/Break and Print Screen as in platform/emu/bios_keyboard.h).
// Nothing for a key such a keyboard does not have (F13-F24, the media keys,
// the Japanese and Korean keys, keypad =). A plain table: no SDL call.
std::optional<emu::keyboard::ScanKey> pcKeyOf(SDL_Scancode scancode);

}  // namespace native

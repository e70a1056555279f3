// The host's keys as the emulated PC's keyboard sends them: set-1 make codes.

#include "native/window/keys.h"

namespace native {

// A pure lookup that keeps no state, so press and release of a key find the same code. Positions
// count, not letters: the key right of Tab gives 10h even on a layout where it types A. Two
// scancodes may share a result, so the table cannot be turned round to find the host's key.
std::optional<emu::keyboard::ScanKey> pcKeyOf(SDL_Scancode scancode) {
    using emu::keyboard::ScanKey;
    // The second field is the E0h prefix. It belongs to the key's identity: 1Ch without it is the
    // main Enter, with it the keypad's.
    auto key = [](uint8_t code) { return ScanKey{code, false}; };
    auto grey = [](uint8_t code) { return ScanKey{code, true}; };
    switch (scancode) {
    // The main block, row by row.
    case SDL_SCANCODE_ESCAPE: return key(0x01);
    case SDL_SCANCODE_GRAVE: return key(0x29);
    // The codes follow the row from 02h, so digit n gives n + 1: 1 is 02h and 9 is 0Ah. The 0 key
    // stands after 9 and gives 0Bh, not 01h, which is Escape.
    case SDL_SCANCODE_1: return key(0x02);
    case SDL_SCANCODE_2: return key(0x03);
    case SDL_SCANCODE_3: return key(0x04);
    case SDL_SCANCODE_4: return key(0x05);
    case SDL_SCANCODE_5: return key(0x06);
    case SDL_SCANCODE_6: return key(0x07);
    case SDL_SCANCODE_7: return key(0x08);
    case SDL_SCANCODE_8: return key(0x09);
    case SDL_SCANCODE_9: return key(0x0A);
    case SDL_SCANCODE_0: return key(0x0B);
    case SDL_SCANCODE_MINUS: return key(0x0C);
    case SDL_SCANCODE_EQUALS: return key(0x0D);
    case SDL_SCANCODE_BACKSPACE: return key(0x0E);
    case SDL_SCANCODE_TAB: return key(0x0F);
    case SDL_SCANCODE_Q: return key(0x10);
    case SDL_SCANCODE_W: return key(0x11);
    case SDL_SCANCODE_E: return key(0x12);
    case SDL_SCANCODE_R: return key(0x13);
    case SDL_SCANCODE_T: return key(0x14);
    case SDL_SCANCODE_Y: return key(0x15);
    case SDL_SCANCODE_U: return key(0x16);
    case SDL_SCANCODE_I: return key(0x17);
    case SDL_SCANCODE_O: return key(0x18);
    case SDL_SCANCODE_P: return key(0x19);
    case SDL_SCANCODE_LEFTBRACKET: return key(0x1A);
    case SDL_SCANCODE_RIGHTBRACKET: return key(0x1B);
    // Outside its row's run: after ] at 1Bh the next code, 1Ch, is Enter's.
    case SDL_SCANCODE_BACKSLASH: return key(0x2B);
    case SDL_SCANCODE_CAPSLOCK: return key(0x3A);
    // The row runs on from 1Eh, since 1Ch and 1Dh are Enter and left Ctrl.
    case SDL_SCANCODE_A: return key(0x1E);
    case SDL_SCANCODE_S: return key(0x1F);
    case SDL_SCANCODE_D: return key(0x20);
    case SDL_SCANCODE_F: return key(0x21);
    case SDL_SCANCODE_G: return key(0x22);
    case SDL_SCANCODE_H: return key(0x23);
    case SDL_SCANCODE_J: return key(0x24);
    case SDL_SCANCODE_K: return key(0x25);
    case SDL_SCANCODE_L: return key(0x26);
    case SDL_SCANCODE_SEMICOLON: return key(0x27);
    case SDL_SCANCODE_APOSTROPHE: return key(0x28);
    case SDL_SCANCODE_NONUSHASH: return key(0x2B);  // ISO: the same key, left of Enter
    case SDL_SCANCODE_RETURN: return key(0x1C);
    // The two Shifts have codes of their own, 2Ah and 36h, both without a prefix; right Ctrl and
    // right Alt instead repeat the left key's code with the prefix.
    case SDL_SCANCODE_LSHIFT: return key(0x2A);
    case SDL_SCANCODE_NONUSBACKSLASH: return key(0x56);  // ISO: right of the left Shift
    case SDL_SCANCODE_Z: return key(0x2C);
    case SDL_SCANCODE_X: return key(0x2D);
    case SDL_SCANCODE_C: return key(0x2E);
    case SDL_SCANCODE_V: return key(0x2F);
    case SDL_SCANCODE_B: return key(0x30);
    case SDL_SCANCODE_N: return key(0x31);
    case SDL_SCANCODE_M: return key(0x32);
    case SDL_SCANCODE_COMMA: return key(0x33);
    case SDL_SCANCODE_PERIOD: return key(0x34);
    case SDL_SCANCODE_SLASH: return key(0x35);
    case SDL_SCANCODE_RSHIFT: return key(0x36);
    case SDL_SCANCODE_LCTRL: return key(0x1D);
    // The Windows and menu keys carry the prefix on both sides of the space bar, with no
    // unprefixed twin in this table.
    case SDL_SCANCODE_LGUI: return grey(0x5B);
    case SDL_SCANCODE_LALT: return key(0x38);
    case SDL_SCANCODE_SPACE: return key(0x39);
    case SDL_SCANCODE_RALT: return grey(0x38);
    case SDL_SCANCODE_RGUI: return grey(0x5C);
    case SDL_SCANCODE_APPLICATION: return grey(0x5D);
    case SDL_SCANCODE_RCTRL: return grey(0x1D);

    // The function keys and the three beside them.
    case SDL_SCANCODE_F1: return key(0x3B);
    case SDL_SCANCODE_F2: return key(0x3C);
    case SDL_SCANCODE_F3: return key(0x3D);
    case SDL_SCANCODE_F4: return key(0x3E);
    case SDL_SCANCODE_F5: return key(0x3F);
    case SDL_SCANCODE_F6: return key(0x40);
    case SDL_SCANCODE_F7: return key(0x41);
    case SDL_SCANCODE_F8: return key(0x42);
    case SDL_SCANCODE_F9: return key(0x43);
    case SDL_SCANCODE_F10: return key(0x44);
    // F1 to F10 run from 3Bh to 44h, but 45h and 46h belong to Num Lock and Scroll Lock, so F11
    // and F12 cannot follow on and sit at 57h and 58h.
    case SDL_SCANCODE_F11: return key(0x57);
    case SDL_SCANCODE_F12: return key(0x58);
    // Taken from the BIOS keyboard's header, as Pause is below, so that the table and the code
    // using those constants mean the same key.
    case SDL_SCANCODE_PRINTSCREEN: return emu::keyboard::printScreenKey;
    case SDL_SCANCODE_SYSREQ: return key(0x54);  // Print Screen with Alt
    case SDL_SCANCODE_SCROLLLOCK: return key(0x46);
    case SDL_SCANCODE_PAUSE: return emu::keyboard::pauseKey;

    // The grey block: the E0h keys.
    case SDL_SCANCODE_INSERT: return grey(0x52);
    // These codes are the keypad's too, and only the prefix tells them apart: Home is 47h with it,
    // keypad 7 is 47h without. Built with key() instead, an arrow would arrive as a keypad digit's
    // key.
    case SDL_SCANCODE_HOME: return grey(0x47);
    case SDL_SCANCODE_PAGEUP: return grey(0x49);
    case SDL_SCANCODE_DELETE: return grey(0x53);
    case SDL_SCANCODE_END: return grey(0x4F);
    case SDL_SCANCODE_PAGEDOWN: return grey(0x51);
    case SDL_SCANCODE_UP: return grey(0x48);
    case SDL_SCANCODE_LEFT: return grey(0x4B);
    case SDL_SCANCODE_DOWN: return grey(0x50);
    case SDL_SCANCODE_RIGHT: return grey(0x4D);

    // The keypad.
    case SDL_SCANCODE_NUMLOCKCLEAR: return key(0x45);
    // The main block's slash, 35h, with the prefix.
    case SDL_SCANCODE_KP_DIVIDE: return grey(0x35);
    case SDL_SCANCODE_KP_MULTIPLY: return key(0x37);
    // The codes go through the keypad row by row, with minus and plus closing their rows: 7 8 9 -
    // is 47h to 4Ah, 4 5 6 + is 4Bh to 4Eh, then 1 2 3 0 and the period run from 4Fh to 53h.
    case SDL_SCANCODE_KP_MINUS: return key(0x4A);
    case SDL_SCANCODE_KP_7: return key(0x47);
    case SDL_SCANCODE_KP_8: return key(0x48);
    case SDL_SCANCODE_KP_9: return key(0x49);
    case SDL_SCANCODE_KP_PLUS: return key(0x4E);
    case SDL_SCANCODE_KP_4: return key(0x4B);
    case SDL_SCANCODE_KP_5: return key(0x4C);
    case SDL_SCANCODE_KP_6: return key(0x4D);
    case SDL_SCANCODE_KP_1: return key(0x4F);
    case SDL_SCANCODE_KP_2: return key(0x50);
    case SDL_SCANCODE_KP_3: return key(0x51);
    case SDL_SCANCODE_KP_ENTER: return grey(0x1C);
    case SDL_SCANCODE_KP_0: return key(0x52);
    case SDL_SCANCODE_KP_PERIOD: return key(0x53);

    // An empty result, not a code of zero, marks a key without a PC counterpart, so a caller has
    // to test it before using the value.
    default: return std::nullopt;
    }
}

}  // namespace native

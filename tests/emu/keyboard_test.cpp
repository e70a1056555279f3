// The keyboard BIOS: scan codes to keyboard buffer words, and the words
// INT 16h AH=00h/01h leave out or change.
// The expected words are those of the published PC/AT keyboard tables.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/emu/bios_keyboard.h"
#include "tests/common/bios_words.h"

namespace {

using emu::keyboard::BiosKeyboard;
using emu::keyboard::KeyEvent;
using emu::keyboard::ScanKey;
using Word = std::optional<uint16_t>;

using testsupport::hex;

// Set-1 make codes of the keys the cases use, from the scan code tables.
constexpr ScanKey esc{0x01}, one{0x02}, two{0x03}, six{0x07}, zero{0x0B}, minus{0x0C}, equals{0x0D},
    backspace{0x0E}, tab{0x0F}, q{0x10}, leftBracket{0x1A}, rightBracket{0x1B}, enter{0x1C},
    leftCtrl{0x1D}, a{0x1E}, semicolon{0x27}, apostrophe{0x28}, grave{0x29}, leftShift{0x2A},
    backslash{0x2B}, z{0x2C}, x{0x2D}, c{0x2E}, m{0x32}, comma{0x33}, period{0x34}, slash{0x35},
    rightShift{0x36}, kpMultiply{0x37}, leftAlt{0x38}, space{0x39}, capsLock{0x3A}, f1{0x3B}, f10{0x44},
    numLock{0x45}, scrollLock{0x46}, kp7{0x47}, kp8{0x48}, kp9{0x49}, kpMinus{0x4A}, kp4{0x4B}, kp5{0x4C},
    kp6{0x4D}, kpPlus{0x4E}, kp1{0x4F}, kp2{0x50}, kp3{0x51}, kp0{0x52}, kpPeriod{0x53}, sysReq{0x54},
    iso102{0x56}, f11{0x57}, f12{0x58};
constexpr ScanKey kpEnter{0x1C, true}, rightCtrl{0x1D, true}, kpDivide{0x35, true}, printScreen{0x37, true},
    rightAlt{0x38, true}, pauseBreak{0x46, true}, home{0x47, true}, up{0x48, true}, pageUp{0x49, true},
    left{0x4B, true}, right{0x4D, true}, end{0x4F, true}, down{0x50, true}, pageDown{0x51, true},
    insert{0x52, true}, del{0x53, true}, leftWin{0x5B, true}, rightWin{0x5C, true}, menu{0x5D, true};

constexpr uint8_t numOn = BiosKeyboard::numLock;
constexpr uint8_t numOff = 0;
constexpr uint8_t capsOn = BiosKeyboard::numLock | BiosKeyboard::capsLock;

struct TypedKey {
    const char* what;
    uint8_t locks;               // the toggles of 0040:0017 before
    std::vector<ScanKey> held;   // pressed in this order before the key, let go after it
    ScanKey key;
    Word word;
};

// Holds the keys down, presses and releases the key, lets the keys go:
// what the key's make put into the buffer. Anything else that puts a word
// there (a modifier, a release) fails the test.
Word type(BiosKeyboard& kb, const std::vector<ScanKey>& held, ScanKey key) {
    for (const ScanKey h : held) EXPECT_EQ(hex(kb.event(KeyEvent::press(h))), "nothing") << "a held key's make";
    const Word word = kb.event(KeyEvent::press(key));
    EXPECT_EQ(hex(kb.event(KeyEvent::release(key))), "nothing") << "the key's break";
    for (auto h = held.rbegin(); h != held.rend(); ++h)
        EXPECT_EQ(hex(kb.event(KeyEvent::release(*h))), "nothing") << "a held key's break";
    return word;
}

TEST(BiosKeyboard, KeysGiveTheWordsOfTheBiosTables) {
    const std::vector<TypedKey> cases{
        // Letters: Shift and Caps Lock swap the case; Ctrl gives 01h-1Ah,
        // Alt 00h with the scan code, ahead of Ctrl and Shift.
        {"a", numOn, {}, a, 0x1E61},
        {"Shift+a", numOn, {leftShift}, a, 0x1E41},
        {"right Shift+m", numOn, {rightShift}, m, 0x324D},
        {"a, Caps Lock on", capsOn, {}, a, 0x1E41},
        {"Shift+a, Caps Lock on", capsOn, {leftShift}, a, 0x1E61},
        {"q", numOn, {}, q, 0x1071},
        {"z", numOn, {}, z, 0x2C7A},
        {"Ctrl+a", numOn, {leftCtrl}, a, 0x1E01},
        {"Ctrl+C", numOn, {leftCtrl}, c, 0x2E03},
        {"right Ctrl+c", numOn, {rightCtrl}, c, 0x2E03},
        {"Ctrl+z", numOn, {leftCtrl}, z, 0x2C1A},
        {"Ctrl+Shift+a", numOn, {leftCtrl, leftShift}, a, 0x1E01},
        {"Ctrl+a, Caps Lock on", capsOn, {leftCtrl}, a, 0x1E01},
        {"Alt+a", numOn, {leftAlt}, a, 0x1E00},
        {"Alt+Shift+m", numOn, {leftAlt, leftShift}, m, 0x3200},
        {"Ctrl+Alt+x", numOn, {leftCtrl, leftAlt}, x, 0x2D00},
        {"right Alt+x (US: no AltGr)", numOn, {rightAlt}, x, 0x2D00},
        // Digits and punctuation; Caps Lock leaves them alone.
        {"1", numOn, {}, one, 0x0231},
        {"Shift+1", numOn, {leftShift}, one, 0x0221},
        {"1, Caps Lock on", capsOn, {}, one, 0x0231},
        {"0", numOn, {}, zero, 0x0B30},
        {"Shift+0", numOn, {leftShift}, zero, 0x0B29},
        {"Shift+2", numOn, {leftShift}, two, 0x0340},
        {"Ctrl+1: no code", numOn, {leftCtrl}, one, std::nullopt},
        {"Ctrl+2: NUL", numOn, {leftCtrl}, two, 0x0300},
        {"Ctrl+6", numOn, {leftCtrl}, six, 0x071E},
        {"Alt+1", numOn, {leftAlt}, one, 0x7800},
        {"Alt+0", numOn, {leftAlt}, zero, 0x8100},
        {"-", numOn, {}, minus, 0x0C2D},
        {"Shift+-", numOn, {leftShift}, minus, 0x0C5F},
        {"Ctrl+-", numOn, {leftCtrl}, minus, 0x0C1F},
        {"Alt+-", numOn, {leftAlt}, minus, 0x8200},
        {"=", numOn, {}, equals, 0x0D3D},
        {"Shift+=", numOn, {leftShift}, equals, 0x0D2B},
        {"Alt+=", numOn, {leftAlt}, equals, 0x8300},
        {"[", numOn, {}, leftBracket, 0x1A5B},
        {"Shift+[", numOn, {leftShift}, leftBracket, 0x1A7B},
        {"Ctrl+[", numOn, {leftCtrl}, leftBracket, 0x1A1B},
        {"]", numOn, {}, rightBracket, 0x1B5D},
        {"Shift+]", numOn, {leftShift}, rightBracket, 0x1B7D},
        {";", numOn, {}, semicolon, 0x273B},
        {"Shift+;", numOn, {leftShift}, semicolon, 0x273A},
        {"; Caps Lock on", capsOn, {}, semicolon, 0x273B},
        {"Ctrl+;: no code", numOn, {leftCtrl}, semicolon, std::nullopt},
        {"'", numOn, {}, apostrophe, 0x2827},
        {"Shift+'", numOn, {leftShift}, apostrophe, 0x2822},
        {"`", numOn, {}, grave, 0x2960},
        {"Shift+`", numOn, {leftShift}, grave, 0x297E},
        {"\\", numOn, {}, backslash, 0x2B5C},
        {"Shift+\\", numOn, {leftShift}, backslash, 0x2B7C},
        {"Ctrl+\\", numOn, {leftCtrl}, backslash, 0x2B1C},
        {",", numOn, {}, comma, 0x332C},
        {"Shift+,", numOn, {leftShift}, comma, 0x333C},
        {".", numOn, {}, period, 0x342E},
        {"Shift+.", numOn, {leftShift}, period, 0x343E},
        {"/", numOn, {}, slash, 0x352F},
        {"Shift+/", numOn, {leftShift}, slash, 0x353F},
        {"Alt+/", numOn, {leftAlt}, slash, 0x3500},
        {"the 102nd key", numOn, {}, iso102, 0x565C},
        {"Shift+the 102nd key", numOn, {leftShift}, iso102, 0x567C},
        // Space, Enter, Esc, Backspace, Tab.
        {"Space", numOn, {}, space, 0x3920},
        {"Shift+Space", numOn, {leftShift}, space, 0x3920},
        {"Ctrl+Space", numOn, {leftCtrl}, space, 0x3920},
        {"Alt+Space", numOn, {leftAlt}, space, 0x3920},
        {"Enter", numOn, {}, enter, 0x1C0D},
        {"Shift+Enter", numOn, {leftShift}, enter, 0x1C0D},
        {"Ctrl+Enter", numOn, {leftCtrl}, enter, 0x1C0A},
        {"Alt+Enter", numOn, {leftAlt}, enter, 0x1C00},
        {"Esc", numOn, {}, esc, 0x011B},
        {"Shift+Esc", numOn, {leftShift}, esc, 0x011B},
        {"Ctrl+Esc", numOn, {leftCtrl}, esc, 0x011B},
        {"Alt+Esc", numOn, {leftAlt}, esc, 0x0100},
        {"Backspace", numOn, {}, backspace, 0x0E08},
        {"Shift+Backspace", numOn, {leftShift}, backspace, 0x0E08},
        {"Ctrl+Backspace", numOn, {leftCtrl}, backspace, 0x0E7F},
        {"Alt+Backspace", numOn, {leftAlt}, backspace, 0x0E00},
        {"Tab", numOn, {}, tab, 0x0F09},
        {"Shift+Tab", numOn, {leftShift}, tab, 0x0F00},
        {"Ctrl+Tab", numOn, {leftCtrl}, tab, 0x9400},
        {"Alt+Tab", numOn, {leftAlt}, tab, 0xA500},
        // Function keys.
        {"F1", numOn, {}, f1, 0x3B00},
        {"Shift+F1", numOn, {leftShift}, f1, 0x5400},
        {"Ctrl+F1", numOn, {leftCtrl}, f1, 0x5E00},
        {"Alt+F1", numOn, {leftAlt}, f1, 0x6800},
        {"F10", numOn, {}, f10, 0x4400},
        {"Shift+F10", numOn, {leftShift}, f10, 0x5D00},
        {"Ctrl+F10", numOn, {leftCtrl}, f10, 0x6700},
        {"Alt+F10", numOn, {leftAlt}, f10, 0x7100},
        {"F11", numOn, {}, f11, 0x8500},
        {"Shift+F11", numOn, {leftShift}, f11, 0x8700},
        {"Ctrl+F11", numOn, {leftCtrl}, f11, 0x8900},
        {"Alt+F11", numOn, {leftAlt}, f11, 0x8B00},
        {"F12", numOn, {}, f12, 0x8600},
        {"Shift+F12", numOn, {leftShift}, f12, 0x8800},
        {"Ctrl+F12", numOn, {leftCtrl}, f12, 0x8A00},
        {"Alt+F12", numOn, {leftAlt}, f12, 0x8C00},
        // The grey block: E0h in the low byte, whatever Shift and Num Lock say.
        {"Up", numOn, {}, up, 0x48E0},
        {"Down", numOn, {}, down, 0x50E0},
        {"Left", numOn, {}, left, 0x4BE0},
        {"Right", numOn, {}, right, 0x4DE0},
        {"Up, Num Lock off", numOff, {}, up, 0x48E0},
        {"Shift+Up", numOn, {leftShift}, up, 0x48E0},
        {"Ctrl+Up", numOn, {leftCtrl}, up, 0x8DE0},
        {"Ctrl+Down", numOn, {leftCtrl}, down, 0x91E0},
        {"Ctrl+Left", numOn, {leftCtrl}, left, 0x73E0},
        {"Ctrl+Right", numOn, {leftCtrl}, right, 0x74E0},
        {"Alt+Up", numOn, {leftAlt}, up, 0x9800},
        {"Alt+Down", numOn, {leftAlt}, down, 0xA000},
        {"Alt+Left", numOn, {leftAlt}, left, 0x9B00},
        {"Alt+Right", numOn, {leftAlt}, right, 0x9D00},
        {"Home", numOn, {}, home, 0x47E0},
        {"End", numOn, {}, end, 0x4FE0},
        {"PageUp", numOn, {}, pageUp, 0x49E0},
        {"PageDown", numOn, {}, pageDown, 0x51E0},
        {"Insert", numOn, {}, insert, 0x52E0},
        {"Delete", numOn, {}, del, 0x53E0},
        {"Ctrl+Home", numOn, {leftCtrl}, home, 0x77E0},
        {"Ctrl+End", numOn, {leftCtrl}, end, 0x75E0},
        {"Ctrl+PageUp", numOn, {leftCtrl}, pageUp, 0x84E0},
        {"Ctrl+PageDown", numOn, {leftCtrl}, pageDown, 0x76E0},
        {"Ctrl+Insert", numOn, {leftCtrl}, insert, 0x92E0},
        {"Ctrl+Delete", numOn, {leftCtrl}, del, 0x93E0},
        {"Alt+Home", numOn, {leftAlt}, home, 0x9700},
        {"Alt+End", numOn, {leftAlt}, end, 0x9F00},
        {"Alt+PageUp", numOn, {leftAlt}, pageUp, 0x9900},
        {"Alt+PageDown", numOn, {leftAlt}, pageDown, 0xA100},
        {"Alt+Insert", numOn, {leftAlt}, insert, 0xA200},
        {"Alt+Delete", numOn, {leftAlt}, del, 0xA300},
        // The keypad: cursor keys with Num Lock off, digits with it on;
        // Shift swaps the two; Ctrl gives its own codes either way.
        {"keypad 8, Num Lock off", numOff, {}, kp8, 0x4800},
        {"keypad 2, Num Lock off", numOff, {}, kp2, 0x5000},
        {"keypad 4, Num Lock off", numOff, {}, kp4, 0x4B00},
        {"keypad 6, Num Lock off", numOff, {}, kp6, 0x4D00},
        {"keypad 7, Num Lock off", numOff, {}, kp7, 0x4700},
        {"keypad 1, Num Lock off", numOff, {}, kp1, 0x4F00},
        {"keypad 9, Num Lock off", numOff, {}, kp9, 0x4900},
        {"keypad 3, Num Lock off", numOff, {}, kp3, 0x5100},
        {"keypad 0, Num Lock off", numOff, {}, kp0, 0x5200},
        {"keypad ., Num Lock off", numOff, {}, kpPeriod, 0x5300},
        {"keypad 5, Num Lock off", numOff, {}, kp5, 0x4C00},
        {"keypad 8, Num Lock on", numOn, {}, kp8, 0x4838},
        {"keypad 7, Num Lock on", numOn, {}, kp7, 0x4737},
        {"keypad 5, Num Lock on", numOn, {}, kp5, 0x4C35},
        {"keypad 1, Num Lock on", numOn, {}, kp1, 0x4F31},
        {"keypad 0, Num Lock on", numOn, {}, kp0, 0x5230},
        {"keypad ., Num Lock on", numOn, {}, kpPeriod, 0x532E},
        {"Shift+keypad 8, Num Lock on", numOn, {leftShift}, kp8, 0x4800},
        {"Shift+keypad 5, Num Lock on", numOn, {leftShift}, kp5, 0x4C00},
        {"Shift+keypad 8, Num Lock off", numOff, {leftShift}, kp8, 0x4838},
        {"Ctrl+keypad 7, Num Lock on", numOn, {leftCtrl}, kp7, 0x7700},
        {"Ctrl+keypad 8", numOn, {leftCtrl}, kp8, 0x8D00},
        {"Ctrl+keypad 9", numOn, {leftCtrl}, kp9, 0x8400},
        {"Ctrl+keypad 4", numOn, {leftCtrl}, kp4, 0x7300},
        {"Ctrl+keypad 5", numOn, {leftCtrl}, kp5, 0x8F00},
        {"Ctrl+keypad 6", numOn, {leftCtrl}, kp6, 0x7400},
        {"Ctrl+keypad 1", numOn, {leftCtrl}, kp1, 0x7500},
        {"Ctrl+keypad 2", numOn, {leftCtrl}, kp2, 0x9100},
        {"Ctrl+keypad 3", numOn, {leftCtrl}, kp3, 0x7600},
        {"Ctrl+keypad 0", numOn, {leftCtrl}, kp0, 0x9200},
        {"Ctrl+keypad .", numOn, {leftCtrl}, kpPeriod, 0x9300},
        {"Alt+keypad 7: a digit of a character code", numOn, {leftAlt}, kp7, std::nullopt},
        {"keypad Enter", numOn, {}, kpEnter, 0xE00D},
        {"Shift+keypad Enter", numOn, {leftShift}, kpEnter, 0xE00D},
        {"Ctrl+keypad Enter", numOn, {leftCtrl}, kpEnter, 0xE00A},
        {"Alt+keypad Enter", numOn, {leftAlt}, kpEnter, 0xA600},
        {"keypad /", numOn, {}, kpDivide, 0xE02F},
        {"Ctrl+keypad /", numOn, {leftCtrl}, kpDivide, 0x9500},
        {"Alt+keypad /", numOn, {leftAlt}, kpDivide, 0xA400},
        {"keypad *", numOn, {}, kpMultiply, 0x372A},
        {"Shift+keypad *", numOn, {leftShift}, kpMultiply, 0x372A},
        {"Ctrl+keypad *", numOn, {leftCtrl}, kpMultiply, 0x9600},
        {"Alt+keypad *", numOn, {leftAlt}, kpMultiply, 0x3700},
        {"keypad -", numOn, {}, kpMinus, 0x4A2D},
        {"Shift+keypad -", numOff, {leftShift}, kpMinus, 0x4A2D},
        {"Ctrl+keypad -", numOn, {leftCtrl}, kpMinus, 0x8E00},
        {"Alt+keypad -", numOn, {leftAlt}, kpMinus, 0x4A00},
        {"keypad +", numOn, {}, kpPlus, 0x4E2B},
        {"Ctrl+keypad +", numOn, {leftCtrl}, kpPlus, 0x9000},
        {"Alt+keypad +", numOn, {leftAlt}, kpPlus, 0x4E00},
        // Keys alone that put nothing there, and those the BIOS handles.
        {"left Shift alone", numOn, {}, leftShift, std::nullopt},
        {"right Shift alone", numOn, {}, rightShift, std::nullopt},
        {"left Ctrl alone", numOn, {}, leftCtrl, std::nullopt},
        {"right Ctrl alone", numOn, {}, rightCtrl, std::nullopt},
        {"left Alt alone", numOn, {}, leftAlt, std::nullopt},
        {"right Alt alone", numOn, {}, rightAlt, std::nullopt},
        {"Caps Lock", numOn, {}, capsLock, std::nullopt},
        {"Num Lock", numOn, {}, numLock, std::nullopt},
        {"Scroll Lock", numOn, {}, scrollLock, std::nullopt},
        {"the Windows keys", numOn, {leftWin}, rightWin, std::nullopt},
        {"Menu", numOn, {}, menu, std::nullopt},
        {"Shift+Ctrl+Alt together", numOn, {leftShift, leftCtrl}, leftAlt, std::nullopt},
        {"Print Screen", numOn, {}, printScreen, std::nullopt},
        {"Ctrl+Print Screen", numOn, {leftCtrl}, printScreen, 0x7200},
        {"Alt+Print Screen as SysRq", numOn, {leftAlt}, sysReq, std::nullopt},
        {"Pause", numOn, {}, pauseBreak, std::nullopt},
        {"Ctrl+Break", numOn, {leftCtrl}, pauseBreak, 0x0000},
        {"Ctrl+Scroll Lock", numOn, {leftCtrl}, scrollLock, 0x0000},
        {"Ctrl+Alt+Del", numOn, {leftCtrl, leftAlt}, del, std::nullopt},
        {"Ctrl+Alt+keypad Del", numOff, {leftCtrl, leftAlt}, kpPeriod, std::nullopt},
    };
    for (const TypedKey& t : cases) {
        SCOPED_TRACE(t.what);
        BiosKeyboard kb;
        kb.shiftFlags = t.locks;
        EXPECT_EQ(hex(type(kb, t.held, t.key)), hex(t.word));
    }
}

TEST(BiosKeyboard, PowersOnWithNumLockOnAndNothingHeld) {
    const BiosKeyboard kb;
    EXPECT_EQ(kb.shiftFlags, BiosKeyboard::numLock);
    EXPECT_EQ(kb.shiftFlags2, 0);
    EXPECT_EQ(kb.keyboardFlags3, BiosKeyboard::enhancedKeyboard);
}

TEST(BiosKeyboard, RepeatsGiveTheWordAgainButLocksAndInsertOnlyOnce) {
    BiosKeyboard kb;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hex(kb.event(KeyEvent::press(a))), "1E61h") << "repeat " << i;
    EXPECT_EQ(hex(kb.event(KeyEvent::release(a))), "nothing");

    // A held Shift repeats too and stays one Shift.
    kb.event(KeyEvent::press(leftShift));
    EXPECT_EQ(hex(kb.event(KeyEvent::press(leftShift))), "nothing");
    EXPECT_EQ(hex(kb.event(KeyEvent::press(up))), "48E0h");
    EXPECT_EQ(hex(kb.event(KeyEvent::press(up))), "48E0h");
    EXPECT_EQ(hex(kb.event(KeyEvent::press(a))), "1E41h");
    kb.event(KeyEvent::release(leftShift));
    EXPECT_EQ(hex(kb.event(KeyEvent::press(a))), "1E61h");

    // Caps Lock held down toggles once.
    for (int i = 0; i < 4; ++i) kb.event(KeyEvent::press(capsLock));
    EXPECT_EQ(kb.shiftFlags & BiosKeyboard::capsLock, BiosKeyboard::capsLock);
    EXPECT_EQ(kb.shiftFlags2 & BiosKeyboard::capsLockDown, BiosKeyboard::capsLockDown);
    kb.event(KeyEvent::release(capsLock));
    EXPECT_EQ(kb.shiftFlags2 & BiosKeyboard::capsLockDown, 0);
    EXPECT_EQ(hex(kb.event(KeyEvent::press(a))), "1E41h");
    kb.event(KeyEvent::press(capsLock));
    kb.event(KeyEvent::release(capsLock));
    EXPECT_EQ(kb.shiftFlags & BiosKeyboard::capsLock, 0);

    // Insert gives its word and toggles on its first make only.
    EXPECT_EQ(hex(kb.event(KeyEvent::press(insert))), "52E0h");
    EXPECT_EQ(hex(kb.event(KeyEvent::press(insert))), "nothing");
    EXPECT_EQ(kb.shiftFlags & BiosKeyboard::insert, BiosKeyboard::insert);
    kb.event(KeyEvent::release(insert));
    kb.shiftFlags = static_cast<uint8_t>(kb.shiftFlags & ~BiosKeyboard::numLock);
    EXPECT_EQ(hex(kb.event(KeyEvent::press(kp0))), "5200h");
    EXPECT_EQ(kb.shiftFlags & BiosKeyboard::insert, 0);
    kb.event(KeyEvent::release(kp0));
    // A digit on the keypad is no Insert.
    kb.shiftFlags |= BiosKeyboard::numLock;
    EXPECT_EQ(hex(kb.event(KeyEvent::press(kp0))), "5230h");
    EXPECT_EQ(hex(kb.event(KeyEvent::press(kp0))), "5230h");
    EXPECT_EQ(kb.shiftFlags & BiosKeyboard::insert, 0);
}

TEST(BiosKeyboard, LockKeysToggleTheirBitsExceptCtrlNumLock) {
    BiosKeyboard kb;
    auto tap = [&](ScanKey k) {
        EXPECT_EQ(hex(kb.event(KeyEvent::press(k))), "nothing");
        EXPECT_EQ(hex(kb.event(KeyEvent::release(k))), "nothing");
    };
    tap(numLock);
    EXPECT_EQ(kb.shiftFlags, 0);
    EXPECT_EQ(hex(kb.event(KeyEvent::press(kp7))), "4700h");
    tap(scrollLock);
    tap(capsLock);
    EXPECT_EQ(kb.shiftFlags, BiosKeyboard::scrollLock | BiosKeyboard::capsLock);
    tap(numLock);
    EXPECT_EQ(kb.shiftFlags, BiosKeyboard::scrollLock | BiosKeyboard::capsLock | BiosKeyboard::numLock);
    // Ctrl+Num Lock is the 84-key keyboard's Pause: no toggle.
    kb.event(KeyEvent::press(leftCtrl));
    tap(numLock);
    kb.event(KeyEvent::release(leftCtrl));
    EXPECT_EQ(kb.shiftFlags & BiosKeyboard::numLock, BiosKeyboard::numLock);
    EXPECT_EQ(kb.shiftFlags2, 0);
}

TEST(BiosKeyboard, BothCtrlAndAltKeysCountUntilTheLastIsLetGo) {
    BiosKeyboard kb;
    kb.event(KeyEvent::press(leftCtrl));
    kb.event(KeyEvent::press(rightCtrl));
    kb.event(KeyEvent::press(rightAlt));
    kb.event(KeyEvent::press(leftShift));
    EXPECT_EQ(kb.shiftFlags, BiosKeyboard::numLock | BiosKeyboard::ctrl | BiosKeyboard::alt |
                                 BiosKeyboard::leftShift);
    // INT 16h AH=12h: AH = left Ctrl, right Ctrl, right Alt held.
    EXPECT_EQ(kb.extendedShiftStatus(), 0x0500 | 0x0100 | 0x0800 | kb.shiftFlags);
    kb.event(KeyEvent::release(rightAlt));
    kb.event(KeyEvent::release(leftShift));
    kb.event(KeyEvent::release(leftCtrl));
    EXPECT_EQ(hex(kb.event(KeyEvent::press(c))), "2E03h") << "the right Ctrl is still down";
    kb.event(KeyEvent::release(rightCtrl));
    EXPECT_EQ(hex(kb.event(KeyEvent::press(c))), "2E63h");
    EXPECT_EQ(kb.shiftFlags, BiosKeyboard::numLock);
    EXPECT_EQ(kb.extendedShiftStatus(), BiosKeyboard::numLock);

    kb.event(KeyEvent::press(capsLock));
    kb.event(KeyEvent::press(sysReq));
    EXPECT_EQ(kb.extendedShiftStatus() >> 8, 0x40 | 0x80);
}

TEST(BiosKeyboard, TheShiftsTheKeyboardSendsAroundGreyKeysAreNotTheUsers) {
    // With Num Lock on the keyboard sends E0 2A before a grey key and E0 AA
    // after it; with Shift held, E0 AA before and E0 2A after.
    BiosKeyboard kb;
    const ScanKey fakeShift{0x2A, true};
    EXPECT_EQ(hex(kb.event(KeyEvent::press(fakeShift))), "nothing");
    EXPECT_EQ(hex(kb.event(KeyEvent::press(home))), "47E0h");
    EXPECT_EQ(hex(kb.event(KeyEvent::press(a))), "1E61h");
    kb.event(KeyEvent::release(fakeShift));
    kb.event(KeyEvent::press(leftShift));
    kb.event(KeyEvent::release(fakeShift));
    kb.event(KeyEvent::release(ScanKey{0x36, true}));
    EXPECT_EQ(hex(kb.event(KeyEvent::press(a))), "1E41h") << "the user's Shift is still down";
    EXPECT_EQ(kb.shiftFlags, BiosKeyboard::numLock | BiosKeyboard::leftShift);
}

TEST(BiosKeyboard, UnknownCodesGiveNothing) {
    BiosKeyboard kb;
    for (const ScanKey k : {ScanKey{0x00}, ScanKey{0x55}, ScanKey{0x59}, ScanKey{0x7F}, ScanKey{0x01, true},
                            ScanKey{0x1E, true}, ScanKey{0x5E, true}, ScanKey{0x7F, true}}) {
        SCOPED_TRACE(testing::Message() << "code " << int{k.code} << (k.e0 ? " after E0" : ""));
        EXPECT_EQ(hex(kb.event(KeyEvent::press(k))), "nothing");
        EXPECT_EQ(hex(kb.event(KeyEvent::release(k))), "nothing");
    }
    EXPECT_EQ(kb.shiftFlags, BiosKeyboard::numLock);
}

// ---- INT 16h AH=00h/01h ----------------------------------------------------------

struct Compatibility {
    uint16_t word;
    bool enhancedOnly;
    uint16_t compatible;  // as AH=00h/01h report it, when they do
};

TEST(BiosKeyboard, EnhancedKeystrokesAndTheirCompatibleForms) {
    const std::vector<Compatibility> cases{
        // What the 84-key keyboard had.
        {0x1E61, false, 0x1E61}, {0x2E03, false, 0x2E03}, {0x1E00, false, 0x1E00}, {0x7800, false, 0x7800},
        {0x8300, false, 0x8300}, {0x0F00, false, 0x0F00}, {0x3B00, false, 0x3B00}, {0x7100, false, 0x7100},
        {0x011B, false, 0x011B}, {0x0E7F, false, 0x0E7F}, {0x1C0A, false, 0x1C0A}, {0x3920, false, 0x3920},
        {0x0300, false, 0x0300}, {0x0000, false, 0x0000}, {0x7200, false, 0x7200}, {0x4800, false, 0x4800},
        {0x4838, false, 0x4838}, {0x4C35, false, 0x4C35}, {0x7700, false, 0x7700}, {0x8400, false, 0x8400},
        {0x4A2D, false, 0x4A2D}, {0x372A, false, 0x372A},
        // The grey keys read as the keypad's, keypad Enter and / as the main keys.
        {0x48E0, false, 0x4800}, {0x53E0, false, 0x5300}, {0x77E0, false, 0x7700}, {0x84E0, false, 0x8400},
        {0xE00D, false, 0x1C0D}, {0xE00A, false, 0x1C0A}, {0xE02F, false, 0x352F},
        // Alt+224 is a character, not a grey key.
        {0x00E0, false, 0x00E0},
        // New with the enhanced keyboard.
        {0x8500, true, 0}, {0x8600, true, 0}, {0x8700, true, 0}, {0x8800, true, 0}, {0x8900, true, 0},
        {0x8A00, true, 0}, {0x8B00, true, 0}, {0x8C00, true, 0}, {0xA500, true, 0}, {0x9400, true, 0},
        {0x0100, true, 0}, {0x0E00, true, 0}, {0x1C00, true, 0}, {0x1A00, true, 0}, {0x1B00, true, 0},
        {0x2700, true, 0}, {0x2800, true, 0}, {0x2900, true, 0}, {0x2B00, true, 0}, {0x3300, true, 0},
        {0x3400, true, 0}, {0x3500, true, 0}, {0x3700, true, 0}, {0x4A00, true, 0}, {0x4E00, true, 0},
        {0x4C00, true, 0}, {0x8DE0, true, 0}, {0x91E0, true, 0}, {0x92E0, true, 0}, {0x93E0, true, 0},
        {0x8D00, true, 0}, {0x8F00, true, 0}, {0x9500, true, 0}, {0x9600, true, 0}, {0x9700, true, 0},
        {0xA300, true, 0}, {0xA400, true, 0}, {0xA600, true, 0},
    };
    for (const Compatibility& entry : cases) {
        SCOPED_TRACE(hex(entry.word));
        EXPECT_EQ(emu::keyboard::enhancedOnly(entry.word), entry.enhancedOnly);
        if (!entry.enhancedOnly) {
            EXPECT_EQ(hex(emu::keyboard::compatibleForm(entry.word)), hex(entry.compatible));
        }
    }
}

TEST(BiosKeyboard, WhatCompatibleReadsReportHasNoE0) {
    for (const uint16_t w : testsupport::everyBiosWord()) {
        if (emu::keyboard::enhancedOnly(w)) continue;
        SCOPED_TRACE(hex(w));
        const uint16_t compatible = emu::keyboard::compatibleForm(w);
        EXPECT_NE(compatible >> 8, 0xE0);
        EXPECT_NE(compatible & 0xFF, 0xE0);
        EXPECT_LE(compatible >> 8, 0x84);
    }
}

}  // namespace

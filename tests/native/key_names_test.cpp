// The capture script's key names: each names the keys that type its word on
// the emulated keyboard's BIOS, and each word a key gives has a name that
// types it back. The words are those of the published PC/AT keyboard tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "native/script/key_names.h"
#include "tests/common/bios_words.h"

namespace {

using emu::keyboard::BiosKeyboard;
using emu::keyboard::KeyEvent;
using Word = std::optional<uint16_t>;

using testsupport::hex;

// A keyboard starts with Num Lock on, as KP7 giving 4737h at power-on shows, so a state without it
// has to be set explicitly.
constexpr uint8_t numOff = 0;
// Assigned over the whole of shiftFlags, so Num Lock has to be named along with Caps Lock; without
// it the keypad keys would change their words too.
constexpr uint8_t capsOn = BiosKeyboard::numLock | BiosKeyboard::capsLock;

// The two names differ where several spellings give one word: "Shift+a" and "A" both type 1E41h,
// and keyName has to settle on "A".
struct Named {
    const char* name;
    uint16_t word;          // typed at power-on
    const char* nameBack;   // keyName of the word
};

// Plays the name's presses and releases into the caller's keyboard and gives the word that came
// out, or an empty one if none did. The keyboard is changed: a lock key typed here still counts at
// the next call. A refused name fails the test but runs on, with no events to play.
Word typeName(BiosKeyboard& kb, const std::string& name) {
    const native::ParsedKeyName parsed = native::parseKeyName(name);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    Word word;
    int count = 0;
    for (const KeyEvent& e : parsed.events)
        if (const Word w = kb.event(e)) {
            // The condition asks whether there is a word, not whether it is nonzero: Ctrl+Pause
            // gives the word 0000h, which has to count.
            word = w;
            ++count;
        }
    // None is allowed, since names such as "Shift" or "Ctrl+1" are typed through here too.
    EXPECT_LE(count, 1) << name << " put more than one word there";
    return word;
}

TEST(KeyNames, NamesGiveTheirWordsAndTheWordsTheirNames) {
    // In the plain cases the high byte is the key's scan code and the low byte its character: "a"
    // is 1Eh and 61h. Different keys can share a word, as Ctrl+Pause and Ctrl+ScrollLock do, and
    // then one name stands for both on the way back.
    const std::vector<Named> cases{
        {"a", 0x1E61, "a"},
        {"A", 0x1E41, "A"},
        {"Shift+a", 0x1E41, "A"},
        {"Shift+A", 0x1E41, "A"},
        {"z", 0x2C7A, "z"},
        {"Ctrl+c", 0x2E03, "Ctrl+c"},
        {"ctrl+C", 0x2E03, "Ctrl+c"},
        {"CTRL+c", 0x2E03, "Ctrl+c"},
        {"Alt+x", 0x2D00, "Alt+x"},
        {"Alt+Shift+x", 0x2D00, "Alt+x"},
        {"Shift+Alt+x", 0x2D00, "Alt+x"},
        {"1", 0x0231, "1"},
        {"!", 0x0221, "!"},
        {"Shift+1", 0x0221, "!"},
        {"#", 0x0423, "Shift+3"},
        {"Shift+3", 0x0423, "Shift+3"},
        {"+", 0x0D2B, "+"},
        {"~", 0x297E, "~"},
        {"\\", 0x2B5C, "\\"},
        {"|", 0x2B7C, "|"},
        {"\"", 0x2822, "\""},
        {"?", 0x353F, "?"},
        {"Ctrl+2", 0x0300, "Ctrl+2"},
        {"Ctrl+[", 0x1A1B, "Ctrl+["},
        {"Ctrl+-", 0x0C1F, "Ctrl+-"},
        {"Alt+=", 0x8300, "Alt+="},
        {"Enter", 0x1C0D, "Enter"},
        {"enter", 0x1C0D, "Enter"},
        {"Return", 0x1C0D, "Enter"},
        {"Ctrl+Enter", 0x1C0A, "Ctrl+Enter"},
        {"Esc", 0x011B, "Esc"},
        {"Escape", 0x011B, "Esc"},
        {"ESC", 0x011B, "Esc"},
        {"Alt+Esc", 0x0100, "Alt+Esc"},
        {"Backspace", 0x0E08, "Backspace"},
        {"Ctrl+Backspace", 0x0E7F, "Ctrl+Backspace"},
        {"Tab", 0x0F09, "Tab"},
        {"Shift+Tab", 0x0F00, "Shift+Tab"},
        {"Alt+Tab", 0xA500, "Alt+Tab"},
        {"Space", 0x3920, "Space"},
        {"space", 0x3920, "Space"},
        {"F1", 0x3B00, "F1"},
        {"f1", 0x3B00, "F1"},
        {"Shift+F1", 0x5400, "Shift+F1"},
        {"Alt+F4", 0x6B00, "Alt+F4"},
        {"F11", 0x8500, "F11"},
        {"F12", 0x8600, "F12"},
        {"Ctrl+F12", 0x8A00, "Ctrl+F12"},
        {"Up", 0x48E0, "Up"},
        {"Down", 0x50E0, "Down"},
        {"Left", 0x4BE0, "Left"},
        {"Right", 0x4DE0, "Right"},
        {"Ctrl+Right", 0x74E0, "Ctrl+Right"},
        {"Home", 0x47E0, "Home"},
        {"End", 0x4FE0, "End"},
        {"PageUp", 0x49E0, "PageUp"},
        {"PgUp", 0x49E0, "PageUp"},
        {"PageDown", 0x51E0, "PageDown"},
        {"pgdn", 0x51E0, "PageDown"},
        {"Insert", 0x52E0, "Insert"},
        {"Ins", 0x52E0, "Insert"},
        {"Delete", 0x53E0, "Delete"},
        {"Del", 0x53E0, "Delete"},
        {"Alt+Delete", 0xA300, "Alt+Delete"},
        {"KP7", 0x4737, "KP7"},
        {"kp7", 0x4737, "KP7"},
        {"Shift+KP7", 0x4700, "Shift+KP7"},
        {"KP0", 0x5230, "KP0"},
        {"Shift+KP0", 0x5200, "Shift+KP0"},
        {"KP5", 0x4C35, "KP5"},
        {"KPPeriod", 0x532E, "KPPeriod"},
        {"KPEnter", 0xE00D, "KPEnter"},
        {"Ctrl+KPEnter", 0xE00A, "Ctrl+KPEnter"},
        {"KPPlus", 0x4E2B, "KPPlus"},
        {"KPMinus", 0x4A2D, "KPMinus"},
        {"KPMultiply", 0x372A, "KPMultiply"},
        {"KPDivide", 0xE02F, "KPDivide"},
        {"NonUSBackslash", 0x565C, "NonUSBackslash"},
        {"Shift+NonUSBackslash", 0x567C, "Shift+NonUSBackslash"},
        {"Ctrl+PrintScreen", 0x7200, "Ctrl+PrintScreen"},
        {"Ctrl+Pause", 0x0000, "Ctrl+Pause"},
        {"Ctrl+ScrollLock", 0x0000, "Ctrl+Pause"},
    };
    for (const Named& n : cases) {
        SCOPED_TRACE(n.name);
        // A new keyboard for each name, so that each word is the one typed at power-on.
        BiosKeyboard kb;
        EXPECT_EQ(hex(typeName(kb, n.name)), hex(n.word));
        EXPECT_EQ(native::keyName(n.word).value_or("nothing"), n.nameBack);
    }
}

// The exact events matter here, as a wrong order or a missing release could still give the right
// word and leave a modifier held for the next key. A release is the press code plus 80h: 1Eh, then
// 9Eh.
TEST(KeyNames, ModifiersGoDownBeforeTheKeyAndUpAfterIt) {
    auto events = [](std::string_view name) { return native::parseKeyName(name).events; };
    EXPECT_EQ(events("a"), (std::vector<KeyEvent>{{0x1E}, {0x9E}}));
    EXPECT_EQ(events("A"), (std::vector<KeyEvent>{{0x2A}, {0x1E}, {0x9E}, {0xAA}}));
    EXPECT_EQ(events("Up"), (std::vector<KeyEvent>{{0x48, true}, {0xC8, true}}));
    // Modifiers go down as Ctrl, Alt, Shift, however the name orders them, and come up in reverse:
    // 1D 38 2A, the key, then AA B8 9D. The true marks the separate Delete key, which shares the
    // code 53h with the keypad's period.
    EXPECT_EQ(events("Shift+Ctrl+Alt+Delete"),
              (std::vector<KeyEvent>{{0x1D}, {0x38}, {0x2A}, {0x53, true}, {0xD3, true}, {0xAA}, {0xB8}, {0x9D}}));
    // The first plus joins and the second is the key. That character needs Shift, so 2Ah goes down
    // although the name doesn't mention it.
    EXPECT_EQ(events("Ctrl++"), (std::vector<KeyEvent>{{0x1D}, {0x2A}, {0x0D}, {0x8D}, {0xAA}, {0x9D}}));
    EXPECT_EQ(events("RightAlt"), (std::vector<KeyEvent>{{0x38, true}, {0xB8, true}}));
    EXPECT_EQ(events("AltGr"), events("RightAlt"));
    EXPECT_EQ(events("KPDivide"), (std::vector<KeyEvent>{{0x35, true}, {0xB5, true}}));
}

TEST(KeyNames, KeysThatGiveNoWordHaveNamesToo) {
    for (const char* name : {"Shift", "RightShift", "LeftShift", "Ctrl", "RightCtrl", "Alt", "RightAlt", "AltGr",
                             "CapsLock", "NumLock", "ScrollLock", "Pause", "PrintScreen", "LeftWin", "RightWin",
                             "Menu", "Ctrl+Shift", "Ctrl+1", "Alt+KP5", "Ctrl+Alt+Delete", "Ctrl++"}) {
        SCOPED_TRACE(name);
        BiosKeyboard kb;
        EXPECT_EQ(hex(typeName(kb, name)), "nothing");
    }
    // and the lock keys change what follows.
    BiosKeyboard kb;
    // Typed for its effect on kb alone; the following lines need this same keyboard, with the lock
    // still on after the key's release.
    typeName(kb, "CapsLock");
    EXPECT_EQ(hex(typeName(kb, "a")), "1E41h");
    typeName(kb, "NumLock");
    // Num Lock was on at power-on, so this one press turns it off and KP8 gives no digit.
    EXPECT_EQ(hex(typeName(kb, "KP8")), "4800h");
}

// The round trip in three lock states: keyName has to find a name for the state it is given, and
// typing that name in the same state has to give the word again.
TEST(KeyNames, EveryWordAKeyGivesIsNamedAndTheNameGivesItBack) {
    BiosKeyboard caps;
    caps.shiftFlags = capsOn;
    BiosKeyboard numOffState;
    numOffState.shiftFlags = numOff;
    for (const BiosKeyboard& state : {BiosKeyboard{}, caps, numOffState}) {
        for (const uint16_t w : testsupport::everyBiosWord()) {
            const std::optional<std::string> name = native::keyName(w, state);
            // Has to stop the test, since the name is dereferenced right below.
            ASSERT_TRUE(name.has_value()) << hex(w) << " has no name";
            SCOPED_TRACE(hex(w) + " named " + *name);
            // Typed on a copy, so that state stays as it was for the words that follow.
            BiosKeyboard kb = state;
            EXPECT_EQ(hex(typeName(kb, *name)), hex(w));
            // parseKeyName takes "#", but keyName must not give it: 0423h comes back as "Shift+3",
            // and in the same way 3920h as "Space".
            EXPECT_EQ(name->find('#'), std::string::npos);
            EXPECT_EQ(name->find(' '), std::string::npos);
        }
    }
    // The state counts: with Caps Lock on "A" types 'a', with Num Lock off
    // KP7 is Home.
    EXPECT_EQ(native::keyName(0x1E61, caps).value_or("nothing"), "A");
    // With Num Lock off, Shift turns the keypad round: 4700h, which is "Shift+KP7" at power-on, is
    // now plain "KP7", and the digit's word needs the Shift.
    EXPECT_EQ(native::keyName(0x4700, numOffState).value_or("nothing"), "KP7");
    EXPECT_EQ(native::keyName(0x4737, numOffState).value_or("nothing"), "Shift+KP7");
}

// Both halves of a word have to match one key: 1E62h joins the scan code of the A key to the
// letter b, and 0041h is an "A" with no scan code.
TEST(KeyNames, WordsNoKeyGivesHaveNoName) {
    for (const uint16_t w : {uint16_t{0x00E0}, uint16_t{0x0041}, uint16_t{0x1E62}, uint16_t{0xFFFF},
                             uint16_t{0x5A41}, uint16_t{0x9A00}}) {
        SCOPED_TRACE(hex(w));
        EXPECT_FALSE(native::keyName(w).has_value());
    }
}

TEST(KeyNames, UnknownNamesAreRefusedWithTheReason) {
    struct Refused {
        const char* name;
        const char* error;  // a part of the message
    };
    // Modifiers are taken off the front one at a time, and the first part that isn't one begins
    // the key: "Ctrl+Foo+c" is refused for "Foo+c", "Ctrl-c" as a whole. Names are quoted as
    // written, so "SHIFT" stays in capitals, but bytes outside printable ASCII appear as \x and
    // two hex digits.
    const std::vector<Refused> cases{
        {"", "no key name"},
        {"Foo", "unknown key 'Foo'"},
        {"Ctrl-c", "unknown key 'Ctrl-c'"},
        {"F13", "unknown key 'F13'"},
        {"KP10", "unknown key 'KP10'"},
        {"aa", "unknown key 'aa'"},
        {" ", "unknown key ' '"},
        {"\t", "unknown key '\\x09'"},
        {"\xC3\xA9", "unknown key '\\xC3\\xA9'"},
        {"Shift+Foo", "unknown key 'Foo'"},
        {"Ctrl+Foo+c", "unknown key 'Foo+c'"},
        {"Shift+", "'Shift+' names no key after Shift+"},
        {"Ctrl+Alt+", "names no key after Alt+"},
        {"Ctrl+Ctrl+c", "'Ctrl+Ctrl+c' holds Ctrl twice"},
        {"shift+Alt+SHIFT+a", "holds SHIFT twice"},
    };
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.name);
        const native::ParsedKeyName parsed = native::parseKeyName(r.name);
        EXPECT_FALSE(parsed.ok);
        // Even where valid modifiers came before the bad part, no event may be left over, or a
        // caller could press a key that is never released.
        EXPECT_TRUE(parsed.events.empty());
        EXPECT_NE(parsed.error.find(r.error), std::string::npos) << parsed.error;
    }
    // The message says what a name may be.
    const std::string error = native::parseKeyName("Foo").error;
    for (const char* part : {"Enter", "F1", "KP0", "Shift+", "Ctrl+", "Alt+"})
        EXPECT_NE(error.find(part), std::string::npos) << error;
}

}  // namespace

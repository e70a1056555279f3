// The window's own keys: which chords are the window's and do what, their
// repeats and releases, and the paragraph of --help made from the table.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <sstream>
#include <string>
#include <vector>

#include "native/window/window_keys.h"

namespace {

using native::WindowAction;

// What the key with SDL's modifiers is to the window: its action, or -1
// for the program's.
int actionOf(SDL_Scancode code, uint16_t sdlModifiers) {
    const native::WindowKey* key = native::windowKeyOf(code, native::modifiersOf(sdlModifiers));
    return key ? static_cast<int>(key->action) : -1;
}

TEST(WindowKeys, ChordsAndTheirActions) {
    constexpr int program = -1;
    constexpr int fullScreen = static_cast<int>(WindowAction::FullScreen);
    constexpr int picture = static_cast<int>(WindowAction::PictureOfTheScreen);
    constexpr int recording = static_cast<int>(WindowAction::Recording);
    constexpr int insideView = static_cast<int>(WindowAction::InsideView);
    constexpr int pause = static_cast<int>(WindowAction::Pause);
    constexpr int frame = static_cast<int>(WindowAction::StepFrame);
    constexpr int line = static_cast<int>(WindowAction::StepLine);
    constexpr int access = static_cast<int>(WindowAction::StepAccess);
    constexpr int slower = static_cast<int>(WindowAction::Slower);
    constexpr int faster = static_cast<int>(WindowAction::Faster);
    struct Case {
        const char* what;
        SDL_Scancode code;
        uint16_t modifiers;
        int action;
    };
    const Case cases[] = {
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, fullScreen},
        {"right Alt and the keypad's Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, fullScreen},
        {"Alt+Shift+Enter", SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LSHIFT, fullScreen},
        {"Alt+Enter, Num Lock and Caps Lock on", SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_NUM | KMOD_CAPS, fullScreen},
        {"Ctrl+Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LALT, program},
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, program},
        {"Ctrl+F5", SDL_SCANCODE_F5, KMOD_LCTRL, picture},
        {"right Ctrl+F5", SDL_SCANCODE_F5, KMOD_RCTRL, picture},
        {"Ctrl+Alt+F5", SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LALT, recording},
        {"Ctrl+Shift+F5", SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_RSHIFT, recording},
        {"Ctrl+Alt+Shift+F5", SDL_SCANCODE_F5, KMOD_RCTRL | KMOD_RALT | KMOD_LSHIFT, recording},
        {"F5", SDL_SCANCODE_F5, KMOD_NONE, program},
        {"Alt+F5", SDL_SCANCODE_F5, KMOD_LALT, program},
        {"Shift+F5", SDL_SCANCODE_F5, KMOD_LSHIFT, program},
        {"Ctrl+F4", SDL_SCANCODE_F4, KMOD_LCTRL, program},
        {"F12", SDL_SCANCODE_F12, KMOD_NONE, insideView},
        {"F12, Num Lock on", SDL_SCANCODE_F12, KMOD_NUM, insideView},
        {"Pause", SDL_SCANCODE_PAUSE, KMOD_NONE, pause},
        {"Ctrl+Pause (Ctrl+Break)", SDL_SCANCODE_PAUSE, KMOD_LCTRL, program},
        {"F9", SDL_SCANCODE_F9, KMOD_NONE, frame},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, line},
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, access},
        {"Ctrl+F11", SDL_SCANCODE_F11, KMOD_RCTRL, slower},
        {"Ctrl+F12", SDL_SCANCODE_F12, KMOD_LCTRL, faster},
        {"Shift+F9", SDL_SCANCODE_F9, KMOD_LSHIFT, program},
        {"Alt+F10", SDL_SCANCODE_F10, KMOD_LALT, program},
        {"Ctrl+F9", SDL_SCANCODE_F9, KMOD_LCTRL, program},
    };
    for (const Case& c : cases) EXPECT_EQ(actionOf(c.code, c.modifiers), c.action) << c.what;
}

// No key and modifiers make chords of two rows: the table decides alone,
// whatever its order.
TEST(WindowKeys, EachChordIsOneRowsOnly) {
    const std::span<const native::WindowKey> keys = native::windowKeys();
    for (const native::WindowKey& row : keys)
        for (const native::Chord& chord : row.chords)
            for (const SDL_Scancode code : chord.codes) {
                if (!chord.key || code == SDL_SCANCODE_UNKNOWN) continue;
                for (uint8_t modifiers = 0; modifiers < 8; ++modifiers) {
                    int rows = 0;
                    for (const native::WindowKey& other : keys)
                        for (const native::Chord& c : other.chords) {
                            if (native::makes(c, code, modifiers)) {
                                ++rows;
                                break;
                            }
                        }
                    EXPECT_LE(rows, 1) << native::chordName(chord) << " with modifiers " << int{modifiers};
                }
            }
}

SDL_KeyboardEvent keyEvent(Uint32 type, SDL_Scancode code, uint16_t modifiers) {
    SDL_KeyboardEvent e{};
    e.type = type;
    e.keysym.scancode = code;
    e.keysym.mod = modifiers;
    return e;
}

// A press of a window key is its action; its repeats (whatever the
// modifiers then) and its release stay with the window. A key that was the
// program's at its press stays the program's until it repeats as a chord.
TEST(WindowKeys, RepeatsAndReleasesGoWithThePress) {
    struct Step {
        Uint32 type;
        SDL_Scancode code;
        uint16_t modifiers;
        bool window;
        bool pressed;
    };
    const Step steps[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_F5, KMOD_LCTRL, true, true},
        {SDL_KEYDOWN, SDL_SCANCODE_F5, KMOD_NONE, true, false},
        {SDL_KEYUP, SDL_SCANCODE_F5, KMOD_NONE, true, false},
        {SDL_KEYUP, SDL_SCANCODE_F5, KMOD_NONE, false, false},
        {SDL_KEYDOWN, SDL_SCANCODE_F5, KMOD_NONE, false, false},
        {SDL_KEYDOWN, SDL_SCANCODE_F5, KMOD_LCTRL, true, true},
        {SDL_KEYUP, SDL_SCANCODE_F5, KMOD_LCTRL, true, false},
        {SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LCTRL, false, false},
    };
    native::WindowKeys keys;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        const native::WindowKeys::Taken taken = keys.take(keyEvent(s.type, s.code, s.modifiers));
        EXPECT_EQ(taken.window, s.window);
        EXPECT_EQ(taken.pressed != nullptr, s.pressed);
    }
}

// --help's paragraph: every row's chords and what it does, in the table's
// order, in lines of the width asked for.
TEST(WindowKeys, HelpListsEveryRow) {
    constexpr size_t width = 60;
    const std::string help = native::windowKeysHelp(width);
    std::istringstream lines(help);
    std::string line, joined;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), width) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(help.back(), '\n');
    size_t at = 0;
    for (const native::WindowKey& row : native::windowKeys()) {
        const std::vector<std::string> names = native::chordNames(row);
        const std::string listed =
            names.size() > 1 ? names[0] + " (or " + names[1] + ") " + row.what : names[0] + " " + row.what;
        const size_t found = joined.find(listed, at);
        ASSERT_NE(found, std::string::npos) << listed << " in\n" << joined;
        at = found + listed.size();
    }
}

TEST(WindowKeys, ChordNamesGiveTheModifiersInOneOrder) {
    using native::altModifier, native::ctrlModifier, native::shiftModifier;
    const auto name = [](uint8_t held) { return native::chordName(native::Chord{held, 0, "F5", {SDL_SCANCODE_F5}}); };
    EXPECT_EQ(name(0), "F5");
    EXPECT_EQ(name(shiftModifier | ctrlModifier), "Ctrl+Shift+F5");
    EXPECT_EQ(name(shiftModifier | altModifier | ctrlModifier), "Ctrl+Alt+Shift+F5");
}

}  // namespace

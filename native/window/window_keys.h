// The window's own keys, which the emulated keyboard never sees: one table
// of them, from which the window decides (WindowKeys), --help lists them
// (windowKeysHelp), and the tests check the manual page and the README.
// A new key is a row here and its action in the window (window.cpp).
#pragma once

#include <SDL_events.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace native {

enum class WindowAction {
    FullScreen,
    PictureOfTheScreen,
    Recording,
    InsideView,  // hidden, video memory as the logical screen, plane by plane, hidden
    Pause,       // the PC stopped at the next frame, or going on
    StepFrame,   // stopped: to the next frame; running: stops there
    StepLine,    // the same, to the next line drawn
    StepAccess,  // the same, to the next port write or store
    Slower,      // half the speed
    Faster,      // twice the speed
};

// Modifiers of a chord, either of the two keys of each.
enum Modifier : uint8_t { ctrlModifier = 1, altModifier = 2, shiftModifier = 4 };

// A key with modifiers: all of `held` down, those of `either` down or not,
// and no other modifier.
struct Chord {
    uint8_t held;
    uint8_t either;
    const char* key;        // its name in the chord: "Enter"
    SDL_Scancode codes[2];  // the keys of that name (SDL_SCANCODE_UNKNOWN: no second)
};

struct WindowKey {
    WindowAction action;
    Chord chords[2];   // the first named first; a second with key null: none
    const char* what;  // what it does, as --help says it after its chords
};

std::span<const WindowKey> windowKeys();

// "Ctrl+Alt+F5": the held modifiers in the order Ctrl, Alt, Shift, then the key.
std::string chordName(const Chord& chord);
// The names of a row's chords, the first first.
std::vector<std::string> chordNames(const WindowKey& key);

// Whether the key with those modifiers makes the chord.
bool makes(const Chord& chord, SDL_Scancode code, uint8_t modifiers);

// The modifiers of SDL's key state, as a chord's.
uint8_t modifiersOf(uint16_t sdlModifiers);
// The row whose chord the key makes with those modifiers; null: none.
const WindowKey* windowKeyOf(SDL_Scancode code, uint8_t modifiers);

// --help's paragraph of the window's keys, in lines of at most `width`
// columns, each with its line end.
std::string windowKeysHelp(size_t width);

// The window's keys as they come: a press of one is its action, and its
// repeats and its release stay with the window too.
class WindowKeys {
public:
    struct Taken {
        bool window = false;                 // the window's: the emulated keyboard does not see it
        const WindowKey* pressed = nullptr;  // a press: the row whose action to take
    };
    Taken take(const SDL_KeyboardEvent& key);

private:
    std::set<SDL_Scancode> held_;  // the keys whose press was the window's
};

}  // namespace native

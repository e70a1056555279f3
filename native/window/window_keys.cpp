/*
 * Matches key events against one constant table of chords, and words the help text from the same
 * rows. A key event enters at take(), which turns SDL's modifier state into the table's bits,
 * looks for a row whose chord fits, and remembers the scancode until its release. That memory is
 * the only state kept here. The rows handed out are pointers into the table, so they stay valid
 * for the whole run.
 */
#include "native/window/window_keys.h"

#include <SDL_keycode.h>

namespace native {

namespace {

// Ctrl+Alt+F5, which a desktop that switches consoles with it keeps to
// itself, has Ctrl+Shift+F5 beside it.
constexpr WindowKey windowKeyTable[] = {
    {WindowAction::FullScreen,
     {{altModifier, shiftModifier, "Enter", {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}}},
     "full screen and back"},
    {WindowAction::PictureOfTheScreen,
     {{ctrlModifier, 0, "F5", {SDL_SCANCODE_F5}}},
     "a picture of the screen (zol3d-NNNN.png)"},
    {WindowAction::Recording,
     {{ctrlModifier | altModifier, shiftModifier, "F5", {SDL_SCANCODE_F5}},
      {ctrlModifier | shiftModifier, altModifier, "F5", {SDL_SCANCODE_F5}}},
     "starts and stops recording the session (zol3d-NNNN.txt)"},
    {WindowAction::InsideView,
     {{0, 0, "F12", {SDL_SCANCODE_F12}}},
     "shows the inside view beside the screen (video memory as the logical screen, then plane by plane, then "
     "hidden again)"},
    {WindowAction::Pause, {{0, 0, "Pause", {SDL_SCANCODE_PAUSE}}}, "stops the PC at the next frame, and lets it go on"},
    {WindowAction::StepFrame, {{0, 0, "F9", {SDL_SCANCODE_F9}}}, "one frame on"},
    {WindowAction::StepLine, {{0, 0, "F10", {SDL_SCANCODE_F10}}}, "one line on"},
    {WindowAction::StepAccess,
     {{0, 0, "F11", {SDL_SCANCODE_F11}}},
     "one port write or store on (a step pressed while the PC runs stops it there)"},
    {WindowAction::Slower, {{ctrlModifier, 0, "F11", {SDL_SCANCODE_F11}}}, "half the speed (down to 1/64)"},
    {WindowAction::Faster, {{ctrlModifier, 0, "F12", {SDL_SCANCODE_F12}}}, "twice the speed (up to real time)"},
};

// The words of text in lines of at most width columns.
std::string wrap(const std::string& text, size_t width) {
    std::string lines, line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word: at width 76, a line of 70 takes a word of 5 but not
        // one of 6. A word longer than the width gets a line to itself, with no empty line before
        // it.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return line.empty() ? lines : lines + line + "\n";
}

}  // namespace

std::span<const WindowKey> windowKeys() { return windowKeyTable; }

bool makes(const Chord& chord, SDL_Scancode code, uint8_t modifiers) {
    // Modifiers in `either` are masked out before the comparison. Ctrl+Alt+F5 has held 3 and
    // either 4, so 3 and 7 both fit, while Ctrl alone (1) does not.
    if (!chord.key || (modifiers & ~chord.either) != chord.held) return false;
    // Unused code slots hold SDL_SCANCODE_UNKNOWN, which must not match a key SDL has no scancode
    // for.
    for (const SDL_Scancode c : chord.codes)
        if (c != SDL_SCANCODE_UNKNOWN && c == code) return true;
    return false;
}

std::string chordName(const Chord& chord) {
    std::string name;
    if (chord.held & ctrlModifier) name += "Ctrl+";
    if (chord.held & altModifier) name += "Alt+";
    if (chord.held & shiftModifier) name += "Shift+";
    return name + chord.key;
}

std::vector<std::string> chordNames(const WindowKey& key) {
    std::vector<std::string> names;
    for (const Chord& c : key.chords)
        if (c.key) names.push_back(chordName(c));
    return names;
}

uint8_t modifiersOf(uint16_t sdlModifiers) {
    uint8_t modifiers = 0;
    // Lock states such as Num Lock are dropped here, so they cannot spoil a chord.
    if (sdlModifiers & KMOD_CTRL) modifiers |= ctrlModifier;
    if (sdlModifiers & KMOD_ALT) modifiers |= altModifier;
    if (sdlModifiers & KMOD_SHIFT) modifiers |= shiftModifier;
    return modifiers;
}

// No two rows accept the same key and modifiers, so the order of the table decides nothing here.
const WindowKey* windowKeyOf(SDL_Scancode code, uint8_t modifiers) {
    for (const WindowKey& k : windowKeyTable)
        for (const Chord& c : k.chords)
            if (makes(c, code, modifiers)) return &k;
    return nullptr;
}

std::string windowKeysHelp(size_t width) {
    std::string text = "The window's own keys:";
    const char* separator = " ";
    for (const WindowKey& k : windowKeyTable) {
        const std::vector<std::string> names = chordNames(k);
        // Needs a named first chord in every row.
        text += separator + names[0];
        if (names.size() > 1) text += " (or " + names[1] + ")";
        text += std::string(" ") + k.what;
        separator = ", ";
    }
    return wrap(text + "; the program never sees them.", width);
}

WindowKeys::Taken WindowKeys::take(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    // Decided by the remembered press, not the modifiers, which may have been let go first.
    if (key.type == SDL_KEYUP) return {held_.erase(code) > 0, nullptr};
    // Tested before the table: with Ctrl+F12 held and Ctrl released, the repeats would otherwise
    // count as plain F12.
    if (held_.count(code)) return {true, nullptr};  // held: its repeat
    const WindowKey* pressed = windowKeyOf(code, modifiersOf(key.keysym.mod));
    if (!pressed) return {};
    held_.insert(code);
    return {true, pressed};
}

}  // namespace native

// The key names of the capture tool's script: parsed into the events that
// typing them means, and found for a keyboard buffer word by typing them on
// a copy of the keyboard BIOS's state.

#include "platform/emu/keyboard.h"

#include <cstdio>
#include <utility>

#include "platform/emu/bios_key_table.h"

namespace emu::keyboard {

// ---- key names ---------------------------------------------------------------

namespace {

struct NamedKey {
    std::string_view name;
    ScanKey key;
};

// The names keyName gives, in the order it tries them.
constexpr NamedKey keyNames[] = {
    {"Enter", {0x1C}},         {"Esc", {0x01}},           {"Backspace", {0x0E}},
    {"Tab", {0x0F}},           {"Space", {0x39}},         {"F1", {0x3B}},
    {"F2", {0x3C}},            {"F3", {0x3D}},            {"F4", {0x3E}},
    {"F5", {0x3F}},            {"F6", {0x40}},            {"F7", {0x41}},
    {"F8", {0x42}},            {"F9", {0x43}},            {"F10", {0x44}},
    {"F11", {0x57}},           {"F12", {0x58}},           {"Up", {0x48, true}},
    {"Down", {0x50, true}},    {"Left", {0x4B, true}},    {"Right", {0x4D, true}},
    {"Home", {0x47, true}},    {"End", {0x4F, true}},     {"PageUp", {0x49, true}},
    {"PageDown", {0x51, true}}, {"Insert", {0x52, true}}, {"Delete", {0x53, true}},
    {"KP0", {0x52}},           {"KP1", {0x4F}},           {"KP2", {0x50}},
    {"KP3", {0x51}},           {"KP4", {0x4B}},           {"KP5", {0x4C}},
    {"KP6", {0x4D}},           {"KP7", {0x47}},           {"KP8", {0x48}},
    {"KP9", {0x49}},           {"KPPeriod", {0x53}},      {"KPEnter", {0x1C, true}},
    {"KPPlus", {0x4E}},        {"KPMinus", {0x4A}},       {"KPMultiply", {0x37}},
    {"KPDivide", {0x35, true}}, {"PrintScreen", printScreenKey}, {"Pause", pauseKey},
    {"ScrollLock", {0x46}},    {"NumLock", {0x45}},       {"CapsLock", {0x3A}},
    {"Shift", {0x2A}},         {"RightShift", {0x36}},    {"Ctrl", {0x1D}},
    {"RightCtrl", {0x1D, true}}, {"Alt", {0x38}},         {"RightAlt", {0x38, true}},
    {"LeftWin", {0x5B, true}}, {"RightWin", {0x5C, true}}, {"Menu", {0x5D, true}},
    {"NonUSBackslash", {0x56}},  // the 102nd key, right of the left Shift
};

// Other spellings that are taken but never given.
constexpr NamedKey otherSpellings[] = {
    {"Escape", {0x01}},        {"Return", {0x1C}},        {"PgUp", {0x49, true}},
    {"PgDn", {0x51, true}},    {"Ins", {0x52, true}},     {"Del", {0x53, true}},
    {"LeftShift", {0x2A}},     {"LeftCtrl", {0x1D}},      {"LeftAlt", {0x38}},
    {"AltGr", {0x38, true}},
};

constexpr ScanKey shiftKey{0x2A}, ctrlKey{0x1D}, altKey{0x38};

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A character of the main block (the keys up to / ?, without Backspace,
// Tab and Enter): the key that gives it, and whether with Shift.
std::optional<std::pair<ScanKey, bool>> characterKey(char c) {
    if (c < 0x21 || c > 0x7E) return std::nullopt;
    for (const bool shifted : {false, true})
        for (const MainKey& k : mainKeyList) {
            if (k.code > 0x35) break;
            if (((shifted ? k.words.shift : k.words.normal) & 0xFFu) == static_cast<unsigned char>(c))
                return std::pair{ScanKey{k.code}, shifted};
        }
    return std::nullopt;
}

// A word of the user's for a message: at most 40 characters, anything
// unprintable as \xNN.
std::string quoted(std::string_view s) {
    std::string q = "'";
    for (const char c : s.substr(0, 40)) {
        if (c >= 0x20 && c < 0x7F) {
            q += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            q += hex;
        }
    }
    if (s.size() > 40) q += "...";
    return q + "'";
}

}  // namespace

ParsedKeyName parseKeyName(std::string_view name) {
    ParsedKeyName result;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    if (name.empty()) return fail("no key name");

    bool withCtrl = false, withAlt = false, withShift = false;
    std::string_view rest = name;
    // Modifier prefixes: a word before '+' that names one. "+" alone, and
    // the '+' of "Ctrl++", are the key.
    for (;;) {
        const size_t plus = rest.find('+');
        if (plus == std::string_view::npos || plus == 0) break;
        const std::string_view word = rest.substr(0, plus);
        bool* flag = sameName(word, "Shift") ? &withShift
                     : sameName(word, "Ctrl") ? &withCtrl
                     : sameName(word, "Alt")  ? &withAlt
                                              : nullptr;
        if (!flag) break;
        if (*flag) return fail(quoted(name) + " holds " + std::string(word) + " twice");
        *flag = true;
        rest = rest.substr(plus + 1);
        if (rest.empty()) return fail(quoted(name) + " names no key after " + std::string(word) + "+");
    }

    std::optional<ScanKey> key;
    if (rest.size() == 1) {
        if (const auto k = characterKey(rest[0])) {
            key = k->first;
            withShift = withShift || k->second;
        }
    } else {
        for (const NamedKey& n : keyNames)
            if (!key && sameName(rest, n.name)) key = n.key;
        for (const NamedKey& n : otherSpellings)
            if (!key && sameName(rest, n.name)) key = n.key;
    }
    if (!key)
        return fail("unknown key " + quoted(rest) +
                    ": a character of the main block (a, A, 1, !, ...), a key name (Enter, Esc, Space, "
                    "Tab, Backspace, F1-F12, Up, Home, PageUp, Insert, KP0-KP9, KPEnter, ...) or either "
                    "after Shift+, Ctrl+ or Alt+");

    std::vector<KeyEvent>& events = result.events;
    if (withCtrl) events.push_back(KeyEvent::press(ctrlKey));
    if (withAlt) events.push_back(KeyEvent::press(altKey));
    if (withShift) events.push_back(KeyEvent::press(shiftKey));
    events.push_back(KeyEvent::press(*key));
    events.push_back(KeyEvent::release(*key));
    if (withShift) events.push_back(KeyEvent::release(shiftKey));
    if (withAlt) events.push_back(KeyEvent::release(altKey));
    if (withCtrl) events.push_back(KeyEvent::release(ctrlKey));
    result.ok = true;
    return result;
}

std::optional<std::string> keyName(uint16_t word, const BiosKeyboard& state) {
    // Whether typing name on a copy of the state puts exactly word there.
    auto gives = [&](const std::string& name) {
        const ParsedKeyName parsed = parseKeyName(name);
        BiosKeyboard keyboard = state;
        int count = 0;
        bool same = true;
        for (const KeyEvent& e : parsed.events)
            if (const auto w = keyboard.event(e)) {
                ++count;
                same = same && *w == word;
            }
        return parsed.ok && count == 1 && same;
    };
    // The characters of the main block, unshifted and shifted.
    std::vector<std::string> plain, keys;
    for (const bool shifted : {false, true})
        for (const MainKey& k : mainKeyList) {
            if (k.code > 0x35) break;
            const char c = static_cast<char>((shifted ? k.words.shift : k.words.normal) & 0xFFu);
            if (c >= 0x21 && c <= 0x7E && c != '#') plain.emplace_back(1, c);
            if (!shifted && c >= 0x21 && c <= 0x7E) keys.emplace_back(1, c);
        }
    for (const NamedKey& n : keyNames) keys.emplace_back(n.name);

    for (const std::string& name : plain)
        if (gives(name)) return name;
    for (const NamedKey& n : keyNames)
        if (gives(std::string(n.name))) return std::string(n.name);
    for (const char* modifier : {"Shift+", "Ctrl+", "Alt+"})
        for (const std::string& k : keys)
            if (gives(modifier + k)) return modifier + k;
    return std::nullopt;
}

}  // namespace emu::keyboard

// The user's words as the capture script and the capture tool's command
// line take them: a whole number, and a word quoted for a message.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace native {

// The whole text as a whole number of T, with an optional plus sign: false
// for anything else (blanks, a fraction, a value out of T's range).
template <typename T>
bool parseInteger(std::string_view text, T& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    if (first == last) return false;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

// A word of the user's, quoted for a message: at most its first 40
// characters, with a backslash and anything unprintable written as \xNN, so
// that the message shows the word's bytes and nothing else.
std::string quoted(std::string_view word);

}  // namespace native

// The user's words as the capture script and the capture tool's command
// line take them: a whole number, a word quoted for a message, and words
// quoted for a shell, as a recorded session's header gives the program's
// arguments.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A word as a shell reads it back whole, on one line of printable
// characters: as it stands when it has nothing a shell would read (0.05,
// -1); in single quotes when it is printable ASCII or beyond ASCII ('a b',
// 'it'\''s', ''); with a control character (a newline, a carriage return,
// DEL) in $'...', where those and backslashes and quotes are escapes
// (\n, \r, \t, \\, \', \xHH), which bash, ksh, zsh and POSIX.1-2024
// shells read. The words joined with blanks read back as the words.
std::string shellWord(std::string_view word);
// The words that shellWord wrote, joined with blanks, read back; nothing
// for any other text (a double quote, a quote left open, an escape it
// does not write).
std::optional<std::vector<std::string>> shellWords(std::string_view text);

}  // namespace native

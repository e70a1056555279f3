#include "native/script/words.h"

#include <algorithm>
#include <cstdio>

namespace native {

std::string quoted(std::string_view word) {
    constexpr size_t shown = 40;
    std::string q = "'";
    for (size_t i = 0; i < word.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            q.push_back(static_cast<char>(c));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            q += escape;
        }
    }
    if (word.size() > shown) q += "...' (" + std::to_string(word.size()) + " characters)";
    else q += "'";
    return q;
}

namespace {

// What a shell reads as a word's own character outside quotes: letters,
// digits and the punctuation it gives no meaning there.
bool plainInAWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool hexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

std::string shellWord(std::string_view word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), plainInAWord)) return std::string(word);
    if (std::none_of(word.begin(), word.end(), [](char c) { return control(static_cast<unsigned char>(c)); })) {
        std::string q = "'";
        for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
    std::string q = "$'";
    bool afterHex = false;  // a hex digit after \xHH would be read as a third digit by some shells
    for (const char c : word) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool hex = control(u) || (afterHex && hexDigit(c));
        afterHex = false;
        if (c == '\n') q += "\\n";
        else if (c == '\r') q += "\\r";
        else if (c == '\t') q += "\\t";
        else if (c == '\\' || c == '\'') q += std::string("\\") + c;
        else if (hex) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            q += escape;
            afterHex = true;
        } else q += c;
    }
    return q + "'";
}

std::optional<std::vector<std::string>> shellWords(std::string_view text) {
    std::vector<std::string> words;
    size_t p = 0;
    for (;;) {
        while (p < text.size() && text[p] == ' ') ++p;
        if (p == text.size()) return words;
        std::string word;
        while (p < text.size() && text[p] != ' ') {
            if (text.substr(p, 2) == "$'") {
                for (p += 2;; ++p) {
                    if (p >= text.size()) return std::nullopt;
                    const char c = text[p];
                    if (c == '\'') break;
                    if (c != '\\') {
                        word += c;
                        continue;
                    }
                    if (++p >= text.size()) return std::nullopt;
                    switch (text[p]) {
                    case 'n': word += '\n'; break;
                    case 'r': word += '\r'; break;
                    case 't': word += '\t'; break;
                    case '\\':
                    case '\'': word += text[p]; break;
                    case 'x':
                        if (p + 2 >= text.size() || !hexDigit(text[p + 1]) || !hexDigit(text[p + 2]))
                            return std::nullopt;
                        word += static_cast<char>(hexValue(text[p + 1]) * 16 + hexValue(text[p + 2]));
                        p += 2;
                        break;
                    default: return std::nullopt;
                    }
                }
                ++p;
            } else if (text[p] == '\'') {
                const size_t close = text.find('\'', p + 1);
                if (close == std::string_view::npos) return std::nullopt;
                word.append(text.substr(p + 1, close - p - 1));
                p = close + 1;
            } else if (text[p] == '\\' && text.substr(p, 2) == "\\'") {
                word += '\'';
                p += 2;
            } else if (plainInAWord(text[p])) {
                word += text[p++];
            } else {
                return std::nullopt;
            }
        }
        words.push_back(std::move(word));
    }
}

}  // namespace native

#include "native/script/words.h"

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

}  // namespace native

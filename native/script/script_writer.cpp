#include "native/script/script_writer.h"

#include "native/script/key_names.h"
#include "native/script/script.h"

namespace native {

std::string scriptKeyName(uint16_t word) {
    // A word no key gives (an Alt+keypad character, Ctrl+Break) ends a wait
    // as any other keystroke does: the space bar stands in for it.
    return keyName(word).value_or("Space");
}

std::string mouseLine(int frame, int x, int y, uint16_t buttons) {
    std::string line = std::to_string(frame) + " " + std::string(mouseCommand) + " " + std::to_string(x) + " " +
                       std::to_string(y);
    for (const ButtonWord& b : buttonWords)
        if (buttons & b.bit) line += " " + std::string(b.word);
    return line;
}

std::string keyLine(int frame, uint16_t word) {
    return std::to_string(frame) + " " + std::string(keyCommand) + " " + scriptKeyName(word);
}

std::string commentLine(std::string_view text) {
    std::string line{scriptComment, ' '};
    for (const char c : text) {
        line += c;
        if (c == '\n') line += std::string{scriptComment, ' '};
    }
    return line;
}

}  // namespace native

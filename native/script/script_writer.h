// The capture script's writer (the form: script.h): each command or comment
// as the line the reader takes back, so that a script written here reads
// as the same commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace native {

// "F mouse X Y [left] [right] [middle]": the mouse driver's reading.
std::string mouseLine(int frame, int x, int y, uint16_t buttons);
// "F key NAME": the keystroke `word` (the BIOS's) by scriptKeyName.
std::string keyLine(int frame, uint16_t word);
// "# TEXT": a comment, each line of the text a comment line of its own, so
// that no part of it reads as a command.
std::string commentLine(std::string_view text);

// The name of a keystroke in the script: the key that gives it on a
// keyboard in the BIOS's power-on state (a session's lock keys are not in
// the script, so its replay types every key in that state), or the space
// bar's name for a word no key gives.
std::string scriptKeyName(uint16_t word);

}  // namespace native

// The capture script: the input of a run, one command a line, each for a
// frame, '#' starting a comment:
//   F mouse X Y [left] [right] [middle]   the mouse driver's reading from
//                                         frame F's keyboard poll on
//   F key [NAME]                          the key NAME typed before frame F's
//                                         poll (key_names.h), the space bar
//                                         without one; in the frame whose poll
//                                         ends the logo, the keys after the
//                                         one that ends it at the final key
//                                         wait's first retrace
//                                         (frame_numbering.h)
//   F stop K                              the run stops in frame F once K of
//                                         its lines are drawn (0: as the frame
//                                         begins), frame F written as it is then
// zol3d-capture reads it (script_reader.h), zol3d writes its sessions in it
// (script_writer.h), and both number the frames alike (frame_numbering.h).
// The script's own words are here, once, for the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace native {

inline constexpr char scriptComment = '#';  // to the end of the line
inline constexpr std::string_view mouseCommand = "mouse";
inline constexpr std::string_view keyCommand = "key";
inline constexpr std::string_view stopCommand = "stop";

// The buttons of a mouse command, in the order the writer gives them, by
// their bit in the driver's button status.
struct ButtonWord {
    std::string_view word;
    uint16_t bit;
};
inline constexpr ButtonWord buttonWords[] = {{"left", 1}, {"right", 2}, {"middle", 4}};

// A script line may hold this many characters, and a script this many bytes:
// enough for some million commands, and a bound on what a wrong file (a
// device, a picture) costs before it is refused.
inline constexpr size_t maxScriptLineLength = 4096;
inline constexpr uint64_t maxScriptBytes = uint64_t{64} << 20;

enum class CommandKind : uint8_t { Mouse, Key, Stop };

// 20 bytes: a script of the most bytes allowed, all of it "1 key" lines,
// comes to some 220 MB of commands.
struct ScriptCommand {
    int frame = 0;                  // applied before this frame's keyboard poll
    int x = 0, y = 0;               // Mouse: driver position; Stop: x the lines drawn
    int line = 0;                   // line number in the script, from 1
    uint16_t buttons = 0;           // Mouse: bit 0 left, bit 1 right, bit 2 middle
    uint16_t key = 0;               // Key: which of the script's key names (0: the space bar)
    CommandKind kind = CommandKind::Key;
    bool operator==(const ScriptCommand&) const = default;
};

}  // namespace native

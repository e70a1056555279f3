// The capture script's writer against its reader: what the writer writes
// reads back as the same commands, for every button, every keystroke the
// BIOS gives, and comments of any text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "native/script/script_reader.h"
#include "native/script/script_writer.h"
#include "tests/common/bios_words.h"

namespace {

using testsupport::hex;

struct Mouse {
    int frame, x, y;
    uint16_t buttons;
    bool operator==(const Mouse&) const = default;
};
struct Key {
    int frame;
    uint16_t word;  // what typing the key on the BIOS at power-on puts into the buffer
    bool operator==(const Key&) const = default;
};
struct Comment {
    std::string text;
    bool operator==(const Comment&) const = default;
};
using Line = std::variant<Mouse, Key, Comment>;

void PrintTo(const Mouse& m, std::ostream* out) {
    *out << m.frame << " mouse " << m.x << " " << m.y << " buttons " << m.buttons;
}
void PrintTo(const Key& k, std::ostream* out) { *out << k.frame << " key " << hex(k.word); }
void PrintTo(const Comment& c, std::ostream* out) { *out << "comment " << c.text; }

std::string write(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) {
        if (const Mouse* m = std::get_if<Mouse>(&line)) text += native::mouseLine(m->frame, m->x, m->y, m->buttons);
        else if (const Key* k = std::get_if<Key>(&line)) text += native::keyLine(k->frame, k->word);
        else text += native::commentLine(std::get<Comment>(line).text);
        text += "\n";
    }
    return text;
}

// The commands read back, each key as the word it types on the BIOS at
// power-on (none: 0xFFFF, which no key gives).
std::vector<Line> read(const std::string& text) {
    const native::ParsedScript script = native::parseScript(text);
    EXPECT_TRUE(script.ok) << script.error << "\n" << text;
    std::vector<Line> lines;
    for (const native::ScriptCommand& c : script.commands) {
        if (c.kind == native::CommandKind::Mouse) {
            lines.push_back(Mouse{c.frame, c.x, c.y, c.buttons});
            continue;
        }
        emu::keyboard::BiosKeyboard bios;
        uint16_t typed = 0xFFFF;
        for (const emu::keyboard::KeyEvent& e : script.keys.at(c.key))
            if (const std::optional<uint16_t> w = bios.event(e)) typed = *w;
        lines.push_back(Key{c.frame, typed});
    }
    return lines;
}

// What the reader gives back of what was written: the commands, and a
// keystroke no key gives as the space bar that stands in for it.
std::vector<Line> commandsOf(const std::vector<Line>& written, std::optional<uint16_t> noKey) {
    std::vector<Line> commands;
    for (const Line& line : written) {
        if (std::holds_alternative<Comment>(line)) continue;
        Line command = line;
        if (Key* k = std::get_if<Key>(&command); k && k->word == noKey) k->word = 0x3920;
        commands.push_back(command);
    }
    return commands;
}

TEST(ScriptRoundTrip, WhatTheWriterWritesTheReaderReadsBack) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::optional<uint16_t> noKey = std::nullopt;  // a word among the keys that no key gives
    };
    const Case cases[] = {
        {"every set of buttons",
         {Mouse{1, 320, 100, 0}, Mouse{2, 0, 0, 1}, Mouse{3, 639, 199, 2}, Mouse{4, 1, 2, 3}, Mouse{5, 3, 4, 4},
          Mouse{6, 5, 6, 5}, Mouse{7, 7, 8, 6}, Mouse{8, 9, 10, 7}}},
        {"a frame far on", {Mouse{999999, 12, 34, 1}, Key{999999, 0x1C0D}}},
        {"keys that read as comment or blank where the writer did not take care",
         {Key{1, 0x0423}, Key{2, 0x3920}, Key{3, 0x2B5C}, Key{4, 0x0D2B}}},
        {"a keystroke no key gives: the space bar", {Key{1, 0x0041}}, 0x0041},
        {"Ctrl+Break", {Key{1, 0x0000}}},
        {"a header, commands and a last comment",
         {Comment{"zol3d 1.2, the program's arguments \"0.05 # not a comment's end\", a window of 640 x 480"},
          Mouse{1, 320, 100, 0}, Key{5, 0x1E61}, Comment{"up to frame 5"}}},
        {"a comment of several lines stays a comment",
         {Comment{"the arguments \"0.05\n1 key a\n2 mouse 1 2\""}, Key{2, 0x011B}}},
        {"an empty comment", {Comment{""}, Key{1, 0x3B00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(write(c.lines)), commandsOf(c.lines, c.noKey)) << write(c.lines);
    }
}

TEST(ScriptRoundTrip, EveryKeystrokeTheBiosGivesComesBack) {
    std::vector<Line> keys;
    int frame = 0;
    for (const uint16_t word : testsupport::everyBiosWord()) keys.push_back(Key{++frame, word});
    ASSERT_GT(keys.size(), 300u);
    EXPECT_EQ(read(write(keys)), keys);
}

}  // namespace

// The capture script's reader: its commands, its errors, its limits, and
// the commands by the frame they apply at; and the user's words quoted in
// its messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>

#include "native/script/key_names.h"
#include "native/script/script_reader.h"
#include "native/script/words.h"

using native::CommandKind;
using native::parseScript;
using native::ScriptCommand;

namespace {

// Control bytes become \x and two hexadecimal digits, and so does the backslash itself (5C), so
// that an escape in a message cannot be mistaken for the user's own text. Up to 40 characters are
// quoted whole; at 41 the first 40 are followed by dots and the full length.
TEST(ScriptWords, QuotedForAMessage) {
    struct Case {
        // A std::string, not a C string, so that the word with a zero byte in it keeps its length
        // of 3.
        std::string word;
        const char* expected;
    };
    const Case cases[] = {
        {"0.05", "'0.05'"},
        {"", "''"},
        {std::string("a\0b", 3), "'a\\x00b'"},
        {"\x1b[2J\\", "'\\x1B[2J\\x5C'"},
        {std::string(40, 'x'), "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'"},
        {std::string(41, 'x'), "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (41 characters)"},
    };
    for (const Case& c : cases) EXPECT_EQ(native::quoted(c.word), c.expected);
}

// The parameters follow the script's own order, with the line number last; ScriptCommand is filled
// by position and wants the line before the buttons.
ScriptCommand mouse(int frame, int x, int y, uint16_t buttons, int line) {
    return {frame, x, y, line, buttons, 0, CommandKind::Mouse};
}
// The name is an index into ParsedScript::keys, where 0 is the space bar, the key of a command
// that names none.
ScriptCommand key(int frame, int line, uint16_t name = 0) { return {frame, 0, 0, line, 0, name, CommandKind::Key}; }

TEST(CaptureScript, Commands) {
    struct Good {
        const char* what;
        const char* text;
        std::vector<ScriptCommand> expected;
    };
    const Good cases[] = {
        {"empty", "", {}},
        {"comments and blank lines only", "# nothing\n\n   \n\t# more\n", {}},
        {"mouse without buttons", "3 mouse 100 50\n", {mouse(3, 100, 50, 0, 1)}},
        {"left", "1 mouse 0 0 left", {mouse(1, 0, 0, 1, 1)}},
        {"right", "1 mouse 0 0 right", {mouse(1, 0, 0, 2, 1)}},
        {"middle", "1 mouse 0 0 middle", {mouse(1, 0, 0, 4, 1)}},
        {"left and right in either order", "1 mouse 5 6 right left\n2 mouse 5 6 left right",
         {mouse(1, 5, 6, 3, 1), mouse(2, 5, 6, 3, 2)}},
        {"negative and large positions pass (the driver clamps)", "4 mouse -20 9999", {mouse(4, -20, 9999, 0, 1)}},
        {"key", "7 key\n", {key(7, 1)}},
        {"comment after a command, tabs, CRLF", "2\tmouse\t10  20 left # hold\r\n# x\r\n5 key\r\n",
         {mouse(2, 10, 20, 1, 1), key(5, 3)}},
        {"script order kept, frames need not ascend", "9 key\n2 mouse 1 2\n2 key\n",
         {key(9, 1), mouse(2, 1, 2, 0, 2), key(2, 3)}},
        {"no newline at the end", "1 key", {key(1, 1)}},
        {"named keys, each name once in the table", "1 key Enter\n2 key a\n3 key Enter\n4 key\n5 key Ctrl+c",
         {key(1, 1, 1), key(2, 2, 2), key(3, 3, 1), key(4, 4, 0), key(5, 5, 3)}},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.what);
        native::ParsedScript r = parseScript(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.commands, c.expected);
    }
    // The table holds each name's events, the space bar first.
    const native::ParsedScript named = parseScript("1 key Enter\n2 key Space\n");
    ASSERT_TRUE(named.ok) << named.error;
    // Two commands but three entries: the space bar is put at 0 before any name is read, Enter
    // gets 1, and Space, named outright, gets an entry 2 of its own with the same events. The size
    // is asserted because the indexing below relies on it.
    ASSERT_EQ(named.keys.size(), 3u);
    EXPECT_EQ(named.keys[0], native::parseKeyName("Space").events);
    EXPECT_EQ(named.keys[1], native::parseKeyName("Enter").events);
    EXPECT_EQ(named.keys[2], named.keys[0]);
}

TEST(CaptureScript, Errors) {
    struct Bad {
        const char* text;
        const char* error;  // the start of the message: where it went wrong
    };
    const Bad cases[] = {
        {"mouse 1 2", "line 1: "},
        {"0 key", "line 1: "},
        {"-1 key", "line 1: "},
        {"1.5 key", "line 1: "},
        {"\n\n3", "line 3: "},
        {"1 key\n2 press", "line 2: "},
        {"1 key now", "line 1: key 'now'"},
        {"1 key Enter Esc", "line 1: 'key' takes one key name at most"},
        {"1 key Hyper+a", "line 1: key 'Hyper+a'"},
        {"1 mouse", "line 1: "},
        {"1 mouse 10", "line 1: "},
        {"1 mouse x 10", "line 1: "},
        {"1 mouse 10 1e2", "line 1: "},
        {"# ok\n1 mouse 1 2 up", "line 2: "},
        {"1 mouse 1 2 left left", "line 1: "},
        {"1 MOUSE 1 2", "line 1: "},
        {"1 mouse 1 2 99999999999", "line 1: "},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        native::ParsedScript r = parseScript(c.text);
        EXPECT_FALSE(r.ok);
        // A failed script hands back nothing, not even the good lines before the error, such as
        // the "1 key" ahead of "2 press".
        EXPECT_TRUE(r.commands.empty());
        // With a start position of 0, rfind can match only at the beginning, so this checks a
        // prefix and leaves the rest of the wording free.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    }
}

}  // namespace

namespace {

// A stream of count copies of text, and then its end; count 0: no end.
struct Repeated {
    std::string text;
    uint64_t count;
    // Whole copies handed out so far; at is the place within the copy under way. Both are kept
    // here because one read may end in the middle of a copy and the next must go on from there.
    uint64_t given = 0;
    size_t at = 0;
};

// The stream keeps a pointer to r and not a copy, so r must outlive it. The text must not be
// empty, since at returns to 0 only on reaching its size.
std::FILE* repeatedStream(Repeated& r) {
    // No write, seek or close function is set, so fclose leaves r untouched and its counters can
    // still be read afterwards.
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
        Repeated& s = *static_cast<Repeated*>(cookie);
        size_t n = 0;
        // Fills the whole buffer while copies remain. Once given reaches count the next call
        // returns 0, which stdio takes as the end of the file; with count 0 that never happens.
        while (n < size && (s.count == 0 || s.given < s.count)) {
            buf[n++] = s.text[s.at++];
            if (s.at == s.text.size()) {
                s.at = 0;
                ++s.given;
            }
        }
        return static_cast<ssize_t>(n);
    };
    return fopencookie(&r, "r", io);
}

TEST(CaptureScript, StreamsWithinStatedLimits) {
    {
        SCOPED_TRACE("a million lines are read");
        Repeated lines{"3 mouse 600 20 left  # a comment\n", 1'000'000};
        std::FILE* in = repeatedStream(lines);
        native::ParsedScript r = native::readScript(in);
        std::fclose(in);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.commands.size(), 1'000'000u);
        EXPECT_EQ(r.commands.back(), mouse(3, 600, 20, 1, 1'000'000));
    }
    {
        SCOPED_TRACE("an endless stream of good lines ends at the size limit");
        // This stream has no end, so the test finishes only if the reader gives up by itself.
        Repeated lines{"1 key\n", 0};
        std::FILE* in = repeatedStream(lines);
        native::ParsedScript r = native::readScript(in);
        std::fclose(in);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("longer than 64 MiB"), std::string::npos) << r.error;
        EXPECT_TRUE(r.commands.empty());
        // Counts what was really drawn from the stream: the reader may go past its limit by 65536
        // bytes of buffered reading at most, and not read on after the error is certain.
        EXPECT_LE(lines.given * lines.text.size(), native::maxScriptBytes + 65536);
    }
    {
        SCOPED_TRACE("/dev/zero: one endless line, refused at the line limit");
        std::FILE* in = std::fopen("/dev/zero", "rb");
        ASSERT_NE(in, nullptr);
        native::ParsedScript r = native::readScript(in);
        std::fclose(in);
        EXPECT_FALSE(r.ok);
        // The size limit would end this stream too, but much later; the exact message shows that
        // the line limit came first.
        EXPECT_EQ(r.error, "line 1: longer than 4096 characters");
    }
    {
        SCOPED_TRACE("a line of just the limit passes, one more character does not");
        for (size_t extra : {0u, 1u}) {
            // "1 key" has 5 characters and the newline is not counted: 4091 blanks make a line of
            // 4096, which passes, and with extra 1 the line has 4097 and is refused.
            Repeated one{std::string(native::maxScriptLineLength + extra - 5, ' ') + "1 key\n", 1};
            std::FILE* in = repeatedStream(one);
            native::ParsedScript r = native::readScript(in);
            std::fclose(in);
            EXPECT_EQ(r.ok, extra == 0) << r.error;
        }
    }
    {
        SCOPED_TRACE("a directory cannot be read");
        // On Linux a directory opens for reading and only the read itself fails. The reader must
        // tell that failure from an end of file, or this would pass as an empty script, which is
        // valid.
        std::FILE* in = std::fopen("/", "rb");
        ASSERT_NE(in, nullptr);
        native::ParsedScript r = native::readScript(in);
        std::fclose(in);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("cannot read"), std::string::npos) << r.error;
    }
}

// A comment line may be of any length (a session's header holds the
// program's arguments whole), from a stream as from a text; a command's line
// may not, even when most of it is a comment.
TEST(CaptureScript, OnlyACommentLineMayBeLongerThanTheLimit) {
    const std::string beyond(native::maxScriptLineLength + 10, 'c');
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // nullptr: read, with the key of line 3 at frame 3
    };
    const Case cases[] = {
        {"a comment line", "# " + beyond + "\n\n3 key\n", nullptr},
        {"one after blanks", "  \t# " + beyond + "\n\n3 key\n", nullptr},
        {"one of a million characters", "#" + std::string(1'000'000, '#') + "\n\n3 key\n", nullptr},
        {"a command with a long comment", "\n1 key # " + beyond + "\n3 key\n", "line 2: longer than 4096 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Repeated once{c.text, 1};
        std::FILE* in = repeatedStream(once);
        const native::ParsedScript streamed = native::readScript(in);
        std::fclose(in);
        // The same text goes through both entrances, and the two results are held to the same
        // expectation.
        for (const native::ParsedScript& r : {parseScript(c.text), streamed}) {
            if (c.error) {
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.error, c.error);
            } else {
                ASSERT_TRUE(r.ok) << r.error;
                EXPECT_EQ(r.commands, (std::vector<ScriptCommand>{key(3, 3)}));
            }
        }
    }
}

TEST(CaptureScript, AHugeWordIsQuotedShort) {
    // 4000 is under the line limit even with the words around it, so the line is accepted and the
    // word itself is what gets refused.
    const std::string word(4000, 'w');
    // The huge word stands in turn as command, frame, position and button, since each has its own
    // error message.
    for (const std::string& text : {"1 " + word, word + " key", "1 mouse " + word + " 2", "1 mouse 1 2 " + word}) {
        native::ParsedScript r = parseScript(text);
        EXPECT_FALSE(r.ok);
        EXPECT_LT(r.error.size(), 150u) << r.error;
        EXPECT_NE(r.error.find("(4000 characters)"), std::string::npos) << r.error;
    }
}

TEST(CaptureScript, ScheduleGivesEachFrameItsCommandsInScriptOrder) {
    native::ParsedScript parsed = parseScript("9 key\n2 mouse 1 2\n5 mouse 3 4\n2 key\n2 mouse 5 6 left\n5 key\n");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    native::ScriptSchedule schedule(parsed.commands);
    const std::vector<std::vector<ScriptCommand>> expected{
        {},
        {mouse(2, 1, 2, 0, 2), key(2, 4), mouse(2, 5, 6, 1, 5)},
        {},
        {},
        {mouse(5, 3, 4, 0, 3), key(5, 6)},
        {}, {}, {},
        {key(9, 1)},
        {},
    };
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        const std::span<const ScriptCommand> got = schedule.commandsOf(frame);
        // Copied into a vector because std::span has no comparison of its own.
        EXPECT_EQ(std::vector<ScriptCommand>(got.begin(), got.end()), expected[static_cast<size_t>(frame - 1)]);
    }
    // Frames skipped by the caller leave their commands behind.
    native::ScriptSchedule skipping(parsed.commands);
    // The first frame asked for is 9, and the answer is its one command, without the five of
    // frames 2 and 5 that were passed over.
    EXPECT_EQ(skipping.commandsOf(9).size(), 1u);
    EXPECT_TRUE(skipping.commandsOf(10).empty());
}

}  // namespace

// The window's session recorder: the capture script it writes, line by
// line, read back by the capture tool's own parser.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <string>
#include <vector>

#include "native/script/script_reader.h"
#include "native/script/script_writer.h"
#include "native/script/words.h"
#include "native/window/recording.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

// Of the keys in the buffer at the poll that ends the logo, those up to the
// one it reports (past the enhanced keyboard's, which it takes out) are the
// frame's, and the rest, which the exit sequence empties unread, comments;
// the final wait's keys come at the retrace that took them.
TEST(SessionRecorder, MouseWhereItChangesAndKeysAtTheFrameThatSeesThem) {
    native::SessionRecorder r("zol3d session: step 0.05");
    r.poll(1, 320, 100, 0);
    r.poll(2, 320, 100, 0);       // no change: no line
    r.poll(3, 600, 20, 1);
    r.poll(4, 600, 20, 3);
    r.keyStored(0x8500);          // F11: the enhanced keyboard's
    r.keyStored(0x1E61);          // 'a', which the poll of frame 5 reports
    r.keyStored(0x2E03);          // Ctrl+C, emptied by the exit sequence
    r.poll(5, 600, 20, 3);
    r.finalWait();
    r.waitFrame(5);               // the final key wait's first retrace: nothing
    r.keyStored(0x4800);          // the keypad's Up, Num Lock off
    r.waitFrame(6);
    EXPECT_EQ(r.lines(), (std::vector<std::string>{"# zol3d session: step 0.05", "1 mouse 320 100",
                                                    "3 mouse 600 20 left", "4 mouse 600 20 left right", "5 key F11",
                                                    "5 key a",
                                                    "# 5 key Ctrl+c: emptied from the buffer by the exit sequence, unread",
                                                    "6 key Shift+KP8"}));
    // The capture tool reads it back, and each key types its word again on
    // the BIOS at power-on.
    std::string text;
    for (const std::string& line : r.lines()) text += line + "\n";
    const native::ParsedScript script = native::parseScript(text);
    ASSERT_TRUE(script.ok) << script.error;
    std::vector<uint16_t> words;
    emu::keyboard::BiosKeyboard bios;
    for (const native::ScriptCommand& c : script.commands) {
        if (c.kind != native::CommandKind::Key) continue;
        for (const emu::keyboard::KeyEvent& e : script.keys.at(c.key))
            if (const auto w = bios.event(e)) words.push_back(*w);
    }
    EXPECT_EQ(words, (std::vector<uint16_t>{0x8500, 0x1E61, 0x4800}));
}

TEST(SessionRecorder, AFileStartedLateHoldsTheWholeSessionAndIsFlushedEachFrame) {
    const std::string dir = ts::makeTempDir("record");
    native::SessionRecorder r("header");
    r.poll(1, 10, 10, 0);
    r.keyStored(0x3920);
    r.poll(2, 10, 12, 0);
    std::string error;
    ASSERT_TRUE(r.start(dir + "/zol3d-0001.txt", error)) << error;
    EXPECT_EQ(ts::readText(dir + "/zol3d-0001.txt"), "# header\n1 mouse 10 10\n2 key Space\n2 mouse 10 12\n");
    r.poll(3, 11, 12, 2);
    EXPECT_EQ(ts::readText(dir + "/zol3d-0001.txt"),
              "# header\n1 mouse 10 10\n2 key Space\n2 mouse 10 12\n3 mouse 11 12 right\n");
    EXPECT_TRUE(r.stop());
    EXPECT_FALSE(r.recording());
    r.poll(4, 12, 12, 2);  // after the stop: not in the file
    EXPECT_EQ(ts::readText(dir + "/zol3d-0001.txt"),
              "# header\n1 mouse 10 10\n2 key Space\n2 mouse 10 12\n3 mouse 11 12 right\n# up to frame 3\n");
}

// The header holds the program's arguments so that nothing in them reads as
// a command, and its replay command, run by a shell, gives the program the
// same arguments whole.
TEST(SessionRecorder, TheHeaderHoldsTheArgumentsAsAShellReadsThem) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"a plain step", {"0.05"}},
        {"no arguments", {}},
        {"an empty argument", {"0.05", ""}},
        {"a newline and a command after it", {"0.05", "x\n5 key Esc #"}},
        {"a newline first", {"0.05", "\n1 key Esc"}},
        {"a comment character and blanks", {"0.05 # 3 key a", " \t"}},
        {"quotes and backslashes", {"it's", "\"q\"", "a\\b\\", "'", "$HOME `x` $(y)"}},
        {"a carriage return, other controls and DEL", {"a\rb", "\x01\x1b[0m\x7f", "\x01" "F"}},
        {"bytes beyond ASCII", {"\xef\xbc\x90.05", "\xff"}},
        {"more than 100 characters", {std::string(100, '0') + "0.05", std::string(5000, 'x')}},
        {"what looks like an option", {"--", "-1", "--frames"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string header = native::commentLine(native::sessionHeader("1.2", c.arguments, 640, 480, false));
        // A script of the header alone reads as no command.
        const native::ParsedScript script = native::parseScript(header + "\n");
        ASSERT_TRUE(script.ok) << script.error;
        EXPECT_TRUE(script.commands.empty());
        // One line, whose command a shell reads back as the arguments.
        ASSERT_EQ(header.find('\n'), std::string::npos) << header;
        const std::string lead = " DIR --", tail = " replays it";
        const size_t from = header.find("zol3d-capture --input THIS --frames N --out DIR");
        ASSERT_NE(from, std::string::npos) << header;
        const size_t begin = header.find(lead, from), end = header.find(tail, from);
        ASSERT_NE(begin, std::string::npos) << header;
        ASSERT_NE(end, std::string::npos) << header;
        const std::string words = header.substr(begin + lead.size(), end - begin - lead.size());
        EXPECT_EQ(native::shellWords(words), c.arguments) << words;
        const ts::Result shell = ts::run({"bash", "-c", "set -- " + words + "; for a do printf '%s\\0' \"$a\"; done; echo done"});
        std::string expected;
        for (const std::string& a : c.arguments) expected += a + '\0';
        EXPECT_EQ(shell.out, expected + "done\n") << words;
    }
}

// Files of this process larger than `bytes` cannot be written (EFBIG, as
// a full disk gives ENOSPC), while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, SIG_DFL);
    }
    bool ok() const { return ok_; }

private:
    rlimit before_{};
    bool ok_ = false;
};

// A recording that cannot start says why, leaves no file of its own behind
// and nothing open, and the next start begins afresh; one that cannot go on
// stops at once, its file the whole frames written before.
TEST(SessionRecorder, ARecordingThatCannotBeWrittenSaysWhyAndLeavesNothingOpen) {
    const std::string dir = ts::makeTempDir("record");
    native::SessionRecorder r("header");
    r.poll(1, 10, 10, 0);
    r.poll(2, 10, 12, 0);
    std::string error;
    {
        SCOPED_TRACE("a device that is always full");
        EXPECT_FALSE(r.start("/dev/full", error));
        EXPECT_EQ(error, std::strerror(ENOSPC));
        EXPECT_FALSE(r.recording());
        EXPECT_TRUE(ts::fileExists("/dev/full"));
    }
    const std::string name = dir + "/zol3d-0001.txt";
    const std::string session = "# header\n1 mouse 10 10\n2 mouse 10 12\n";
    {
        SCOPED_TRACE("a fresh name where the session does not fit");
        FileSizeLimit full(12);
        ASSERT_TRUE(full.ok());
        error.clear();
        EXPECT_FALSE(r.start(name, error, true));
        EXPECT_EQ(error, std::strerror(EFBIG));
        EXPECT_FALSE(r.recording());
        EXPECT_FALSE(ts::fileExists(name));
    }
    {
        SCOPED_TRACE("the next start, with room");
        ASSERT_TRUE(r.start(name, error, true)) << error;
        EXPECT_EQ(ts::readText(name), session);
    }
    {
        SCOPED_TRACE("the disk full on the way");
        FileSizeLimit full(session.size() + 5);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(r.poll(3, 11, 12, 0));
        EXPECT_FALSE(r.recording());
        EXPECT_EQ(r.failure(), std::strerror(EFBIG));
        EXPECT_EQ(r.recordedUpTo(), 2);
        EXPECT_EQ(ts::readText(name), session);
    }
    EXPECT_TRUE(r.stop());  // nothing left to stop
    EXPECT_TRUE(r.poll(4, 12, 12, 0));
    EXPECT_EQ(ts::readText(name), session);
}

TEST(SessionRecorder, ASymlinkIsNotFollowed) {
    const std::string dir = ts::makeTempDir("record");
    ts::writeText(dir + "/other", "someone's file\n");
    ASSERT_EQ(symlink((dir + "/other").c_str(), (dir + "/session.txt").c_str()), 0);
    native::SessionRecorder r("header");
    std::string error;
    EXPECT_FALSE(r.start(dir + "/session.txt", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ts::readText(dir + "/other"), "someone's file\n");
}

}  // namespace

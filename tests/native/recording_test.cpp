// The window's session recorder: the capture script it writes, line by
// line, read back by the capture tool's own parser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "native/script/script_reader.h"
#include "native/window/recording.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

TEST(SessionRecorder, MouseWhereItChangesAndKeysAtTheFrameThatSeesThem) {
    native::SessionRecorder r("zol3d session: step 0.05");
    r.poll(1, 320, 100, 0);
    r.poll(2, 320, 100, 0);       // no change: no line
    r.keyStored(0x1E61);          // 'a', stored after poll 2
    r.keyStored(0x2E03);          // Ctrl+C
    r.poll(3, 600, 20, 1);
    r.poll(4, 600, 20, 3);
    r.keyStored(0x1C0D);
    r.poll(5, 600, 20, 3);        // the poll that sees Enter: the logo ends
    r.waitFrame(5);               // the final key wait's first retrace: nothing
    r.keyStored(0x4800);          // the keypad's Up, Num Lock off
    r.waitFrame(6);
    EXPECT_EQ(r.lines(), (std::vector<std::string>{"# zol3d session: step 0.05", "1 mouse 320 100",
                                                    "3 key a", "3 key Ctrl+c", "3 mouse 600 20 left",
                                                    "4 mouse 600 20 left right", "5 key Enter",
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
    EXPECT_EQ(words, (std::vector<uint16_t>{0x1E61, 0x2E03, 0x1C0D, 0x4800}));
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

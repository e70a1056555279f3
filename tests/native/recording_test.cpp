// The window's session recorder: the capture script it writes, line by
// line, read back by the capture tool's own parser.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/probe.h"
#include "native/script/frame_numbering.h"
#include "native/script/key_names.h"
#include "native/script/script_reader.h"
#include "native/script/script_writer.h"
#include "native/script/words.h"
#include "native/window/recording.h"
#include "note/zolcom.h"
#include "platform/emu/emu.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

// A logo that the polls of a test leave as it is: its lines are the test's.
const native::LogoState still{0.05f, {5.68319, 5.79778}, {150, 100}, 500};

// The script a start would write now, line by line.
std::vector<std::string> scriptOf(const native::SessionRecorder& r) {
    std::vector<std::string> lines;
    std::string why;
    EXPECT_TRUE(r.sessionSoFar([&](const std::string& line) { lines.push_back(line); }, why)) << why;
    return lines;
}

// Of the keys in the buffer at the poll that ends the logo, those up to the
// one it reports (past the enhanced keyboard's, which it takes out) are the
// frame's, and the rest, which the exit sequence empties unread, comments;
// the final wait's keys come at the retrace that took them.
TEST(SessionRecorder, MouseWhereItChangesAndKeysAtTheFrameThatSeesThem) {
    native::SessionRecorder r("zol3d session: step 0.05");
    r.poll(1, 320, 100, 0, still);
    r.poll(2, 320, 100, 0, still);  // no change: no line
    r.poll(3, 600, 20, 1, still);
    r.poll(4, 600, 20, 3, still);
    r.keyStored(0x8500);  // F11: the enhanced keyboard's
    r.keyStored(0x1E61);  // 'a', which the poll of frame 5 reports
    r.keyStored(0x2E03);  // Ctrl+C, emptied by the exit sequence
    r.poll(5, 600, 20, 3, still);
    r.finalWait();
    r.waitFrame(5);               // the final key wait's first retrace: nothing
    r.keyStored(0x4800);          // the keypad's Up, Num Lock off
    r.waitFrame(6);
    EXPECT_EQ(scriptOf(r),
              (std::vector<std::string>{"# zol3d session: step 0.05", "1 mouse 320 100", "3 mouse 600 20 left",
                                        "4 mouse 600 20 left right", "5 key F11", "5 key a",
                                        "# 5 key Ctrl+c: emptied from the buffer by the exit sequence, unread",
                                        "6 key Shift+KP8"}));
    // The capture tool reads it back, and each key types its word again on
    // the BIOS at power-on.
    std::string text;
    for (const std::string& line : scriptOf(r)) text += line + "\n";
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
    r.poll(1, 10, 10, 0, still);
    r.keyStored(0x3920);
    r.poll(2, 10, 12, 0, still);
    std::string error;
    ASSERT_TRUE(r.start(dir + "/zol3d-0001.txt", error)) << error;
    EXPECT_EQ(ts::readText(dir + "/zol3d-0001.txt"), "# header\n1 mouse 10 10\n2 key Space\n2 mouse 10 12\n");
    r.poll(3, 11, 12, 2, still);
    EXPECT_EQ(ts::readText(dir + "/zol3d-0001.txt"),
              "# header\n1 mouse 10 10\n2 key Space\n2 mouse 10 12\n3 mouse 11 12 right\n");
    EXPECT_TRUE(r.stop());
    EXPECT_FALSE(r.recording());
    r.poll(4, 12, 12, 2, still);  // after the stop: not in the file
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
        {"a carriage return, other controls and DEL", {"a\rb", "\x01\x1b[0m\x7f", std::string{'\x01', 'F'}}},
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
        const ts::Result shell =
            ts::run({"bash", "-c", "set -- " + words + "; for a do printf '%s\\0' \"$a\"; done; echo done"});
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
    r.poll(1, 10, 10, 0, still);
    r.poll(2, 10, 12, 0, still);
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
        EXPECT_FALSE(r.poll(3, 11, 12, 0, still));
        EXPECT_FALSE(r.recording());
        EXPECT_EQ(r.failure(), std::strerror(EFBIG));
        EXPECT_EQ(r.recordedUpTo(), 2);
        EXPECT_EQ(ts::readText(name), session);
    }
    EXPECT_TRUE(r.stop());  // nothing left to stop
    EXPECT_TRUE(r.poll(4, 12, 12, 0, still));
    EXPECT_EQ(ts::readText(name), session);
}

// A long session with the pointer always moving: what the recorder keeps
// stays within its limit, its script dropped for the logo's path once it is
// too long, and the path a run an angle (sweeps to and fro take their loops
// out; a drift on in one direction is one run, however long).
TEST(SessionRecorder, WhatIsKeptOfALongSessionIsBounded) {
    const native::RecorderLimits limits;  // as the window keeps
    native::SessionRecorder r("header", limits);
    // Steps of 0.25 from small angles add exactly, as the program's do.
    native::LogoState logo{0.25f, {1.0, 2.0}, {150, 100}, 500};
    size_t most = 0;
    int x = 0, y = 0;
    for (int frame = 1; frame <= 1'000'000; ++frame) {
        x = frame % 300 * 2;                                    // right 2 a frame, then back in one move
        y = frame / 200 % 2 ? 199 - frame % 200 : frame % 200;  // down, then up
        ASSERT_TRUE(r.poll(frame, x, y, 0, logo));
        most = std::max(most, r.keptBytes());
        if (x != logo.reference[0]) logo.angle[0] += x > logo.reference[0] ? 0.25 : -0.25;
        if (y != logo.reference[1]) logo.angle[1] += y > logo.reference[1] ? -0.25 : 0.25;
        logo.reference[0] = static_cast<int16_t>(x);
        logo.reference[1] = static_cast<int16_t>(y);
    }
    EXPECT_FALSE(r.keepsWholeSession());
    EXPECT_LE(most, limits.keptBytes + 64);
    EXPECT_LE(r.keptRuns(), 2u);
    // The script a late start writes: the path, then the last poll's reading.
    const std::vector<std::string> script = scriptOf(r);
    ASSERT_GE(script.size(), 3u);
    EXPECT_EQ(script.back(), "1000000 mouse " + std::to_string(x) + " " + std::to_string(y));
}

// The window's session without the window: the program on the emulated PC
// with the virtual clock, fed at each poll and at each retrace of the final
// key wait by `input`, and recorded by each recorder as zol3d records it.
struct SessionInput {
    std::function<void(emu::Machine&, int frame)> poll;  // before frame's poll: the mouse, keys
    std::function<void(emu::Machine&, int frame)> wait;  // at a retrace of the final wait: keys
    int frames = 1'000'000;                              // the session ends at the poll after this frame
};
// Thrown from a hook: the session has had its frames.
struct SessionOver {};

void runSession(const std::vector<native::SessionRecorder*>& recorders, const SessionInput& input,
                const std::string& step = "0.05") {
    // The program's globals as loaded, given back when the run is over.
    double angles0[3];
    std::copy(std::begin(angles), std::end(angles), angles0);
    const int16_t distance0 = viewDistance;
    {
        const emu::Session session({.hooks = {.programs = {{emu::noteProgram, zolComMain}}}});
        emu::Machine& m = session.machine();
        native::FrameNumbering frames;
        m.onKeyPoll = [&] {
            const int frame = frames.poll();
            if (frame > input.frames) throw SessionOver{};
            input.poll(m, frame);
            for (native::SessionRecorder* r : recorders)
                r->poll(frame, m.mouseX, m.mouseY, m.mouseButtons, native::logoStateOf(readProgramState()));
        };
        m.onKeyStored = [&](uint16_t word) {
            for (native::SessionRecorder* r : recorders) r->keyStored(word);
        };
        m.waitForKey = [&] {
            for (native::SessionRecorder* r : recorders) r->finalWait();
            for (int frame = frames.startFinalWait();; frame = frames.nextWaitFrame()) {
                m.runToNextRetrace();
                input.wait(m, frame);
                for (native::SessionRecorder* r : recorders) r->waitFrame(frame);
                if (!m.keys.empty()) return;
            }
        };
        emu::ArgumentVector arguments("zol3d", {step});
        try {
            programMain(arguments.argc(), arguments.argv());
        } catch (const emu::ProgramExit&) {
        } catch (const SessionOver&) {}
    }
    std::copy(std::begin(angles0), std::end(angles0), angles);
    viewDistance = distance0;
}

void type(emu::Machine& m, const char* name) {
    for (const emu::keyboard::KeyEvent& e : native::parseKeyName(name).events) m.keyEvent(e);
}

// zol3d-capture's replay of a script to `frames` frames: the summary, the
// frames' table and the last picture.
struct Replay {
    ts::Result result;
    ts::Table table;
    std::string lastPicture;
};
Replay replay(const std::string& script, int frames, const std::string& step = "0.05") {
    const std::string dir = ts::makeTempDir("replay");
    Replay r;
    r.result = ts::run(
        {ZOL3D_CAPTURE, "--input", script, "--frames", std::to_string(frames), "--last", "--out", dir, "--", step},
        {{}, {"COMSPEC"}});
    r.table = ts::readTsv(dir + "/frames.tsv");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".png") r.lastPicture = ts::readText(entry.path());
    return r;
}

// Recordings started late in a session whose input is beyond what the
// recorder keeps: one while the logo turns, one in the final key wait.
// Their replays are the session's, the whole session's recording replayed,
// from the frame each began: the same pictures, frame for frame the same
// frames.tsv rows, the same end.
TEST(SessionRecorder, ARecordingStartedLateReplaysToTheSamePictures) {
    const std::string dir = ts::makeTempDir("late");
    native::SessionRecorder whole("whole", {.keptBytes = size_t{1} << 30});
    native::SessionRecorder late("late", {.keptBytes = 16 << 10});
    std::string error;
    ASSERT_TRUE(whole.start(dir + "/whole.txt", error)) << error;
    constexpr int pressed = 2500, released = 2700, logoEnds = 2900, pressedInTheWait = 2903, finalKey = 2906;
    // The pointer sweeps to and fro on both axes, faster one way than the
    // other, so that the angles drift beyond the first powers of two (where
    // a step rounds), with the buttons held now and then.
    const SessionInput input{
        [&](emu::Machine& m, int frame) {
            const int t = frame % 400, x = t < 300 ? 20 + t * 2 : 620 - (t - 300) * 6;
            const int u = frame % 150, y = u < 100 ? 190 - u : 90 + (u - 100) * 2;
            const uint16_t buttons = frame % 700 < 40 ? 1 : frame % 900 < 30 ? 2 : 0;
            m.setMouse(x, y, buttons);
            if (frame == pressed) {
                EXPECT_TRUE(late.start(dir + "/late.txt", error, true)) << error;
            }
            if (frame == released) {
                EXPECT_TRUE(late.stop());
            }
            if (frame == logoEnds) type(m, "a");
        },
        [&](emu::Machine& m, int frame) {
            if (frame == pressedInTheWait) {
                EXPECT_TRUE(late.start(dir + "/wait.txt", error, true)) << error;
            }
            if (frame == finalKey) type(m, "b");
        },
    };
    runSession({&whole, &late}, input);
    EXPECT_TRUE(whole.stop());
    EXPECT_TRUE(late.stop());
    EXPECT_FALSE(late.keepsWholeSession());
    EXPECT_LE(late.keptBytes(), (16u << 10) + 64);
    EXPECT_LE(late.keptRuns(), 16u);

    const Replay truth = replay(dir + "/whole.txt", finalKey + 5);
    ASSERT_EQ(truth.result.status, 0) << truth.result.err;
    EXPECT_NE(truth.result.out.find("final key: in frame " + std::to_string(finalKey) + "\n"), std::string::npos)
        << truth.result.out;
    {
        SCOPED_TRACE("started while the logo turns");
        const std::string script = ts::readText(dir + "/late.txt");
        EXPECT_NE(script.find("are not this session's own input"), std::string::npos) << script.substr(0, 400);
        // Pressed after the poll of frame pressed - 1, released before the
        // poll of frame released: the recording holds frames pressed - 1 to
        // released - 1 of the session.
        const Replay r = replay(dir + "/late.txt", released - 1);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        const Replay upTo = replay(dir + "/whole.txt", released - 1);
        EXPECT_TRUE(r.lastPicture == upTo.lastPicture) << "the last pictures differ";
        ASSERT_EQ(r.table.rows.size(), static_cast<size_t>(released - 1));
        for (int frame = pressed - 1; frame < released; ++frame)
            ASSERT_EQ(r.table.rows[frame - 1], upTo.table.rows[frame - 1]) << "frame " << frame;
        // The frames before are another way to the same state.
        EXPECT_NE(r.table.rows[pressed / 2], upTo.table.rows[pressed / 2]);
    }
    {
        SCOPED_TRACE("started in the final key wait");
        const Replay r = replay(dir + "/wait.txt", finalKey + 5);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_NE(r.result.out.find("ended: key waiting in frame " + std::to_string(logoEnds) + "\n"),
                  std::string::npos)
            << r.result.out;
        EXPECT_NE(r.result.out.find("final key: in frame " + std::to_string(finalKey) + "\n"), std::string::npos)
            << r.result.out;
        EXPECT_TRUE(r.lastPicture == truth.lastPicture) << "the last pictures differ";
        for (int frame = logoEnds - 1; frame <= finalKey; ++frame)
            ASSERT_EQ(r.table.rows.at(frame - 1), truth.table.rows.at(frame - 1)) << "frame " << frame;
    }
}

// Late recordings of sessions whose walks are awkward to walk again: the
// mouse left at an edge of its range, the angle back where it began with
// the mouse elsewhere, a turn far one way (beyond the range's width), the
// zoom out and back, steps that round at once, that change nothing, and
// the angles made infinite. Each replays frame for frame from where it
// began, as the whole session's recording does.
TEST(SessionRecorder, LateRecordingsOfAwkwardWalksReplay) {
    struct Case {
        const char* what;
        std::string step;
        std::function<void(int frame, int& x, int& y, uint16_t& buttons)> input;
    };
    const Case cases[] = {
        {"left at the corner of the range", "0.05",
         [](int f, int& x, int& y, uint16_t&) {
             x = f < 200 ? 300 + f : 0;
             y = f < 200 ? 100 - f / 3 : 199;
         }},
        {"back where it began, the mouse elsewhere", "0.05",
         [](int f, int& x, int& y, uint16_t&) {
             x = f < 100 ? 150 + 2 * f : f < 199 ? 350 - 2 * (f - 100) : 600;
             y = f < 50 ? 100 + f : f < 99 ? 150 - (f - 50) : 5;
         }},
        {"turned far one way", "0.05",
         [](int f, int& x, int& y, uint16_t&) {
             x = f % 100 * 6;  // 99 steps right, one left
             y = 199 - f % 50 * 4;
         }},
        {"zoomed away and back, and in", "0.05",
         [](int f, int& x, int&, uint16_t& buttons) {
             x = f % 2 ? 200 : 202;
             buttons = f < 60 ? 2 : f < 90 ? 1 : f < 300 ? 0 : f < 320 ? 1 : 0;
         }},
        {"a step that rounds at once", "0.29",
         [](int f, int& x, int& y, uint16_t&) {
             x = f % 7 < 5 ? 10 + f % 300 * 2 : 5;
             y = f % 11 * 17;
         }},
        {"a step too small to change anything", "1e-30",
         [](int f, int& x, int& y, uint16_t&) {
             x = f * 7 % 640;
             y = f * 3 % 200;
         }},
        {"a negative step", "-0.2",
         [](int f, int& x, int& y, uint16_t&) {
             x = f % 40 * 16;
             y = f % 9 * 20;
         }},
        {"the angles made infinite, then not a number", "-INF",
         [](int f, int& x, int& y, uint16_t&) {
             x = f * 7 % 640;
             y = f < 300 ? 100 : f * 3 % 200;
         }},
    };
    constexpr int pressed = 400, released = 460;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = ts::makeTempDir("late");
        native::SessionRecorder whole("whole", {.keptBytes = size_t{1} << 30});
        native::SessionRecorder late("late", {.keptBytes = 1024});
        std::string error;
        ASSERT_TRUE(whole.start(dir + "/whole.txt", error)) << error;
        bool started = false;
        const SessionInput input{
            [&](emu::Machine& m, int frame) {
                int x = m.mouseX, y = m.mouseY;
                uint16_t buttons = 0;
                c.input(frame, x, y, buttons);
                m.setMouse(x, y, buttons);
                if (frame == pressed) started = late.start(dir + "/late.txt", error, true);
                if (frame == released) late.stop();
            },
            [](emu::Machine&, int) {},
            released,
        };
        runSession({&whole, &late}, input, c.step);
        whole.stop();
        ASSERT_TRUE(started) << error;
        EXPECT_FALSE(late.keepsWholeSession());
        const Replay r = replay(dir + "/late.txt", released - 1, c.step);
        const Replay upTo = replay(dir + "/whole.txt", released - 1, c.step);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_TRUE(r.lastPicture == upTo.lastPicture) << "the last pictures differ";
        ASSERT_EQ(r.table.rows.size(), static_cast<size_t>(released - 1));
        for (int frame = pressed - 1; frame < released; ++frame)
            ASSERT_EQ(r.table.rows[frame - 1], upTo.table.rows[frame - 1]) << "frame " << frame;
    }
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

// The BIOS, DOS and mouse services of the emulated PC, its log and reset.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/emu/emu_fixture.h"

namespace {

using emu::Event;
using emu::Op;
using ServicesTest = EmuTest;

// ---- mouse --------------------------------------------------------------------

TEST_F(ServicesTest, MouseResetCentresThePointerAndReportsTheDriver) {
    m.setMouse(17, 33, 3);
    EXPECT_EQ(mouseReset(), 0xFFFF);
    const MouseRegisters r = mouseStatus();
    EXPECT_EQ(r.x, 320);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.buttons, 0);

    m.mousePresent = false;
    m.setMouse(17, 33, 3);
    EXPECT_EQ(mouseReset(), 0);
    EXPECT_EQ(m.mouseX, 17);
    EXPECT_EQ(m.mouseY, 33);
    EXPECT_EQ(m.mouseButtons, 3);
}

struct MouseCase {
    int x, y;
    uint16_t buttons;
    uint16_t textX, textY;      // reported in the text mode
    uint16_t graphicsX;         // reported in mode 13h (even columns)
};

TEST_F(ServicesTest, MouseStatusClampsAndReportsEvenColumnsInModeThirteen) {
    const std::vector<MouseCase> cases{
        {0, 0, 0, 0, 0, 0},           {321, 50, 1, 321, 50, 320},
        {320, 199, 2, 320, 199, 320}, {639, 100, 4, 639, 100, 638},
        {-5, -7, 3, 0, 0, 0},         {700, 300, 7, 639, 199, 638},
        {1, 1, 0, 1, 1, 0}};
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "setMouse(" << c.x << ", " << c.y << ")");
        biosSetVideoMode(0x03);
        m.setMouse(c.x, c.y, c.buttons);
        MouseRegisters r = mouseStatus();
        EXPECT_EQ(r.x, c.textX);
        EXPECT_EQ(r.y, c.textY);
        EXPECT_EQ(r.buttons, c.buttons);
        biosSetVideoMode(0x13);  // the mode set keeps the position
        r = mouseStatus();
        EXPECT_EQ(r.x, c.graphicsX);
        EXPECT_EQ(r.y, c.textY);
        EXPECT_EQ(r.buttons, c.buttons);
    }
}

// ---- video BIOS ------------------------------------------------------------------

TEST_F(ServicesTest, DisplayCombinationAnswersAsAVgaUnlessTold) {
    m.logging = true;
    const DisplayCombination vga = biosDisplayCombination();
    EXPECT_EQ(vga.al, 0x1A);
    EXPECT_EQ(vga.active, 0x08);  // VGA with a colour display
    m.displayCombination = {0x00, 0x00};  // a BIOS without the call
    const DisplayCombination none = biosDisplayCombination();
    EXPECT_EQ(none.al, 0x00);
    EXPECT_EQ(m.log, (std::vector<Event>{Event::displayCombination(0x1A, 0x08), Event::displayCombination(0, 0)}));
    m.reset();
    EXPECT_EQ(biosDisplayCombination().al, 0x1A);
}

// ---- keyboard ------------------------------------------------------------------

TEST_F(ServicesTest, KeyWaitingAsksTheHookFirstAndLeavesTheKeyInTheBuffer) {
    int polls = 0;
    m.onKeyPoll = [&] {
        if (++polls == 3) m.pressKey('x');
    };
    EXPECT_FALSE(biosKeyWaiting());
    EXPECT_FALSE(biosKeyWaiting());
    EXPECT_TRUE(biosKeyWaiting());
    EXPECT_TRUE(biosKeyWaiting());
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(m.keys, (std::deque<uint8_t>{'x'}));
}

TEST_F(ServicesTest, FlushAndReadKeyEmptiesTheBufferAndUsesTheHook) {
    m.pressKey('a');
    m.pressKey('b');
    m.logging = true;
    bool emptyWhenRead = false;
    m.readKey = [&] {
        emptyWhenRead = m.keys.empty();
        return 'k';
    };
    dosFlushAndReadKey();
    EXPECT_TRUE(emptyWhenRead);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(m.log, (std::vector<Event>{Event::flushAndReadKey('k')}));
}

// Standard input replaced by a pipe for the duration of one call.
uint32_t readKeyFromPipe(const std::string& input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    auto& m = emu::machine();
    m.logging = true;
    m.clearLog();
    dosFlushAndReadKey();
    dup2(saved, STDIN_FILENO);
    close(saved);
    return m.log.empty() ? 0xFFFFFFFF : m.log.back().value;
}

TEST_F(ServicesTest, FlushAndReadKeyReadsOneByteOfStandardInputAndGoesOnAtItsEnd) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(readKeyFromPipe("qz"), uint32_t{'q'});
    EXPECT_EQ(readKeyFromPipe(""), 0u);
    // The key read is echoed, as DOS does; end of input echoes nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "q");
}

// A pseudo-terminal that stands in for the console while one call runs with
// the given standard descriptor (0 or 1) on its terminal side.
class Console {
public:
    explicit Console(int fd) : fd_(fd) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(terminal_, 0);
        std::fflush(stdout);
        saved_ = dup(fd_);
        dup2(terminal_, fd_);
    }
    ~Console() {
        std::fflush(stdout);
        dup2(saved_, fd_);
        close(saved_);
        close(terminal_);
        close(master_);
    }
    int master() const { return master_; }
    int terminal() const { return terminal_; }
    // What the terminal has sent so far, waiting for at least `atLeast` bytes.
    std::string output(size_t atLeast) const {
        std::string text;
        while (text.size() < atLeast) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            char buffer[64];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

private:
    int fd_, master_ = -1, terminal_ = -1, saved_ = -1;
};

TEST_F(ServicesTest, SetCursorMovesTheTerminalsCursor) {
    std::string written;
    {
        Console console(STDOUT_FILENO);
        biosSetCursor(0, 23, 0);
        biosSetCursor(0, 0, 79);
        written = console.output(14);
    }
    EXPECT_EQ(written, "\x1b[24;1H\x1b[1;80H");
    EXPECT_EQ(m.cursorRow, 0);
    EXPECT_EQ(m.cursorColumn, 79);
}

TEST_F(ServicesTest, FlushAndReadKeyOnATerminalDropsTypeAheadAndEchoesTheKey) {
    Console console(STDIN_FILENO);
    termios before{};
    ASSERT_EQ(tcgetattr(console.terminal(), &before), 0);
    before.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(console.terminal(), TCSANOW, &before), 0);
    ASSERT_EQ(write(console.master(), "old", 3), 3);  // type-ahead, no line end yet
    // The terminal takes what the master side wrote a moment later; its echo
    // shows that "old" is there to be dropped before the call begins.
    ASSERT_EQ(console.output(3), "old");

    // The key is typed once the call has put the terminal into character
    // mode. Should that never happen, a line is typed after a while so that
    // the call still returns and the test fails instead of hanging.
    std::atomic<bool> done{false}, characterMode{false};
    std::thread typist([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            termios now{};
            if (tcgetattr(console.terminal(), &now) == 0 && !(now.c_lflag & ICANON)) {
                characterMode = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (done) return;
        const char* key = characterMode ? "k" : "k\n";
        EXPECT_GT(write(console.master(), key, std::strlen(key)), 0);
    });
    m.logging = true;
    dosFlushAndReadKey();
    done = true;
    typist.join();
    EXPECT_TRUE(characterMode);
    ASSERT_EQ(m.log.size(), 1u);
    EXPECT_EQ(m.log[0].value, uint32_t{'k'});
    EXPECT_EQ(console.output(1).back(), 'k');  // echoed
    termios after{};
    ASSERT_EQ(tcgetattr(console.terminal(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);  // settings restored
}

// ---- DOS -------------------------------------------------------------------------

TEST_F(ServicesTest, SwitchCharacterEnvironmentAndTerminate) {
    m.logging = true;
    EXPECT_EQ(dosSwitchChar(), '/');

    ASSERT_EQ(setenv("ZOL_EMU_TEST_VARIABLE", "from the process", 1), 0);
    unsetenv("ZOL_EMU_TEST_UNSET");
    EXPECT_STREQ(environmentValue("ZOL_EMU_TEST_VARIABLE"), "from the process");
    EXPECT_EQ(environmentValue("ZOL_EMU_TEST_UNSET"), nullptr);
    m.getEnvironment = [](const char* name) -> const char* {
        return std::string(name) == "COMSPEC" ? "/bin/true" : nullptr;
    };
    EXPECT_STREQ(environmentValue("COMSPEC"), "/bin/true");
    EXPECT_EQ(environmentValue("ZOL_EMU_TEST_VARIABLE"), nullptr);

    try {
        dosTerminate(7);
        ADD_FAILURE() << "dosTerminate returned";
    } catch (const emu::ProgramExit& e) {
        EXPECT_EQ(e.code, 7);
    }
    EXPECT_TRUE(m.terminated);
    EXPECT_EQ(m.exitCode, 7);
    EXPECT_EQ(m.log, (std::vector<Event>{Event::switchChar('/'),
                                          Event::environment(true),
                                          Event::environment(false),
                                          Event::environment(true),
                                          Event::environment(false),
                                          Event::terminate(7)}));
}

class ExecuteTest : public EmuTest {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        EmuTest::SetUp();
        char name[] = "/tmp/zol-emu-exec-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        EmuTest::TearDown();
    }
    // A stand-in command interpreter that writes its arguments, one a line,
    // and the value of ZOL_EMU_MARK into its folder.
    std::string writeShell() {
        const auto path = folder / "shell.sh";
        std::ofstream(path) << "#!/bin/sh\n"
                               "out=\"$(dirname \"$0\")/ran.txt\"\n"
                               ": > \"$out\"\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                               "printf 'mark=%s\\n' \"$ZOL_EMU_MARK\" >> \"$out\"\n"
                               "exit 3\n";
        chmod(path.c_str(), 0755);
        return path.string();
    }
    std::string ranText() const {
        std::ifstream in(folder / "ran.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

const uint8_t zolTail[] = {10, '/', 'c', ' ', 'Z', 'O', 'L', '.', 'C', 'O', 'M', '\r'};

TEST_F(ExecuteTest, RunsTheProgramWithTheTailsWordsAndTheEnvironment) {
    const std::string shell = writeShell();
    ASSERT_EQ(setenv("ZOL_EMU_MARK", "inherited", 1), 0);
    m.logging = true;
    dosExecute(shell.c_str(), zolTail);
    unsetenv("ZOL_EMU_MARK");
    ASSERT_EQ(m.executions.size(), 1u);
    const emu::Execution& e = m.executions[0];
    EXPECT_EQ(e.program, shell);
    EXPECT_EQ(e.commandTail, "/c ZOL.COM");
    EXPECT_EQ(e.lengthByte, 10);
    EXPECT_EQ(e.arguments, (std::vector<std::string>{"/c", "ZOL.COM"}));
    EXPECT_TRUE(e.ran);  // its exit code 3 is no failure of the call
    EXPECT_EQ(ranText(), "/c\nZOL.COM\nmark=inherited\n");
    EXPECT_EQ(m.log, (std::vector<Event>{Event::execute(0)}));
}

TEST_F(ExecuteTest, TailWordsAreSplitAtRunsOfBlanks) {
    const std::string shell = writeShell();
    const uint8_t tail[] = {14, ' ', ' ', 'a', ' ', ' ', 'b', 'c', ' ', 'd', ' ', ' ', 'e', ' ', ' ', '\r'};
    dosExecute(shell.c_str(), tail);
    ASSERT_EQ(m.executions.size(), 1u);
    EXPECT_EQ(m.executions[0].commandTail, "  a  bc d  e  ");
    EXPECT_EQ(m.executions[0].arguments, (std::vector<std::string>{"a", "bc", "d", "e"}));
    EXPECT_EQ(ranText(), "a\nbc\nd\ne\nmark=\n");
}

TEST_F(ExecuteTest, MissingOrNotRunProgramsAreRecordedAndIgnored) {
    const std::string missing = (folder / "no-such-interpreter").string();
    dosExecute(missing.c_str(), zolTail);
    const std::string shell = writeShell();
    m.runPrograms = false;
    dosExecute(shell.c_str(), zolTail);
    ASSERT_EQ(m.executions.size(), 2u);
    EXPECT_EQ(m.executions[0].program, missing);
    EXPECT_FALSE(m.executions[0].ran);
    EXPECT_EQ(m.executions[0].arguments, (std::vector<std::string>{"/c", "ZOL.COM"}));
    EXPECT_FALSE(m.executions[1].ran);
    EXPECT_FALSE(std::filesystem::exists(folder / "ran.txt"));
}

// ---- cursor, log, reset ----------------------------------------------------------------

TEST_F(ServicesTest, EveryCallIsLoggedInOrder) {
    m.logging = true;
    biosSetVideoMode(0x13);
    outByte(0x3C8, 5);
    outWord(0x3C4, 0x0F02);
    const uint8_t status = inByte(0x3DA);
    storeByte(0xFFFF, 1);
    storeWord(2, 0x0302);
    storeDword(4, 0x07060504);
    fillWords(8, 0xABCD, 3);
    fillDwords(16, 0x12345678, 2);
    disableInterrupts();
    EXPECT_FALSE(m.interruptsEnabled);
    enableInterrupts();
    EXPECT_TRUE(m.interruptsEnabled);
    biosSetCursor(0, 23, 4);
    EXPECT_EQ(biosDisplayCombination().active, 0x08);
    m.pressKey();
    biosKeyWaiting();
    mouseReset();
    m.setMouse(101, 7, 2);
    mouseStatus();
    EXPECT_EQ(m.cursorRow, 23);
    EXPECT_EQ(m.cursorColumn, 4);
    const std::vector<Event> expected{
        Event::setVideoMode(0x13),   Event::outByte(0x3C8, 5),
        Event::outWord(0x3C4, 0x0F02),  Event::inByte(0x3DA, status),
        Event::storeByte(0xFFFF, 1),    Event::storeWord(2, 0x0302),
        Event::storeDword(4, 0x07060504), Event::fillWords(8, 0xABCD, 3),
        Event::fillDwords(16, 0x12345678, 2), Event::disableInterrupts(),
        Event::enableInterrupts(),  Event::setCursor(0, 23, 4),
        Event::displayCombination(0x1A, 0x08), Event::keyWaiting(true),        Event::mouseReset(0xFFFF),
        Event::mouseStatus(100, 7, 2)};
    ASSERT_EQ(m.log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m.log[i], expected[i]) << i << ": " << emu::describe(m.log[i]);

    m.logging = false;
    outByte(0x3C8, 0);
    EXPECT_EQ(m.log.size(), expected.size());
}

TEST_F(ServicesTest, FoldPollsFoldsRunsOfReadsOfOnePort) {
    const std::vector<Event> log{
        Event::inByte(0x3DA, 1), Event::inByte(0x3DA, 1), Event::inByte(0x3DA, 0),
        Event::inByte(0x3D5, 0x8E), Event::outByte(0x3D5, 0x0E), Event::inByte(0x3DA, 0),
        Event::outByte(0x3C0, 0x33), Event::outByte(0x3C0, 0x33), Event::inByte(0x3DA, 8),
        Event::inByte(0x3DA, 8)};
    const std::vector<Event> folded{
        Event::inByte(0x3DA, 0, 3), Event::inByte(0x3D5, 0x8E, 1), Event::outByte(0x3D5, 0x0E),
        Event::inByte(0x3DA, 0, 1), Event::outByte(0x3C0, 0x33), Event::outByte(0x3C0, 0x33),
        Event::inByte(0x3DA, 8, 2)};
    EXPECT_EQ(emu::foldPolls(log), folded);
    EXPECT_TRUE(emu::foldPolls({}).empty());
}

TEST_F(ServicesTest, OpNamesAndDescriptionsNameEveryOperation) {
    std::set<std::string> names;
    for (int op = 0; op <= static_cast<int>(Op::Terminate); ++op) {
        const std::string name = emu::opName(static_cast<Op>(op));
        EXPECT_NE(name, "?") << op;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(Op::Terminate) + 1);
    const std::string text = emu::describe(Event::outWord(0x3C4, 0x0F02));
    EXPECT_NE(text.find("OutWord"), std::string::npos) << text;
    EXPECT_NE(text.find("3C4"), std::string::npos) << text;
    EXPECT_NE(text.find("F02"), std::string::npos) << text;
}

TEST_F(ServicesTest, ResetReturnsToPowerOnAndKeepsTheHooks) {
    int frames = 0;
    m.onFrame = [&](const emu::Picture&) { ++frames; };
    m.logging = true;
    biosSetVideoMode(0x13);
    storeByte(3, 9);
    m.pressKey();
    m.setMouse(5, 6, 1);
    m.mousePresent = false;
    m.runPrograms = false;
    m.clockMode = emu::ClockMode::RealTime;
    dosExecute("/nonexistent", zolTail);
    while (m.frames < 2) inByte(0x3DA);
    ASSERT_EQ(frames, 2);

    m.reset();
    EXPECT_TRUE(m.textMode);
    EXPECT_EQ(m.videoMode, 3);
    EXPECT_TRUE(planesAllZero(m));
    EXPECT_EQ(m.dots, 0u);
    EXPECT_EQ(m.frames, 0u);
    EXPECT_TRUE(m.log.empty());
    EXPECT_FALSE(m.logging);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_TRUE(m.mousePresent);
    EXPECT_EQ(m.mouseX, 0);
    EXPECT_EQ(m.mouseY, 0);
    EXPECT_EQ(m.mouseButtons, 0);
    EXPECT_TRUE(m.executions.empty());
    EXPECT_TRUE(m.runPrograms);
    EXPECT_EQ(m.clockMode, emu::ClockMode::Virtual);
    EXPECT_TRUE(m.attributeIndexState);
    EXPECT_EQ(m.crtc[0x11] & 0x80, 0x80);  // the text mode's write protection
    ASSERT_TRUE(m.onFrame);
    while (m.frames < 1) inByte(0x3DA);
    EXPECT_EQ(frames, 3);
}

}  // namespace

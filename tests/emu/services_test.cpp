// The BIOS, DOS and mouse services of the emulated PC, its log and reset.

#include <stdlib.h>


#include <cstring>
#include <set>
#include <string>

#include "tests/emu/emu_fixture.h"

namespace {

using emu::Event;
using emu::Op;
using ServicesTest = EmuTest;

// ---- mouse --------------------------------------------------------------------

// The front end's look after each access that changes the machine (a
// step of one access): each port write, store and fill, and nothing else.
TEST_F(ServicesTest, OnAccessFollowsEachPortWriteStoreAndFill) {
    m.logging = true;
    std::vector<size_t> seen;  // the log's length at each look
    m.onAccess = [&] { seen.push_back(m.log.size()); };
    biosSetVideoMode(0x13);
    outByte(0x3C4, 0x02);
    outWord(0x3C4, 0x0F02);
    (void)inByte(0x3DA);
    storeByte(1, 2);
    storeWord(2, 3);
    storeDword(4, 5);
    fillWords(8, 6, 2);
    fillDwords(12, 7, 2);
    (void)biosKeyWaiting();
    (void)mouseStatus();
    m.onAccess = nullptr;
    // The look comes after its access is logged: the log's length then is
    // the access's place in it, plus one.
    std::vector<size_t> expected;
    for (size_t i = 0; i < m.log.size(); ++i) {
        const Op op = m.log[i].op;
        if (op == Op::OutByte || op == Op::OutWord || op == Op::StoreByte || op == Op::StoreWord ||
            op == Op::StoreDword || op == Op::FillWords || op == Op::FillDwords)
            expected.push_back(i + 1);
    }
    EXPECT_EQ(expected.size(), 7u);
    EXPECT_EQ(seen, expected);
}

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
        if (++polls == 3) m.pressKey(0x2D78);
    };
    EXPECT_FALSE(biosKeyWaiting());
    EXPECT_FALSE(biosKeyWaiting());
    EXPECT_TRUE(biosKeyWaiting());
    EXPECT_TRUE(biosKeyWaiting());
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(m.keys, (std::deque<uint16_t>{0x2D78}));
}

// Keys as the keyboard delivers them: a modifier alone and a release put
// nothing in the buffer; the key poll takes out, unreported, what only the
// enhanced keyboard gives (F11), and leaves the rest for the program.
TEST_F(ServicesTest, KeyEventsGoThroughTheBiosAndThePollSkipsEnhancedOnlyKeys) {
    using emu::keyboard::KeyEvent;
    using emu::keyboard::ScanKey;
    constexpr ScanKey leftShift{0x2A, false}, f11{0x57, false}, c{0x2E, false}, leftCtrl{0x1D, false};
    m.keyEvent(KeyEvent::press(leftShift));
    m.keyEvent(KeyEvent::release(leftShift));
    EXPECT_TRUE(m.keys.empty());
    EXPECT_FALSE(biosKeyWaiting());
    m.keyEvent(KeyEvent::press(f11));
    m.keyEvent(KeyEvent::release(f11));
    EXPECT_EQ(m.keys, (std::deque<uint16_t>{0x8500}));
    EXPECT_FALSE(biosKeyWaiting());
    EXPECT_TRUE(m.keys.empty());
    m.keyEvent(KeyEvent::press(f11));
    m.keyEvent(KeyEvent::press(leftCtrl));
    m.keyEvent(KeyEvent::press(c));
    EXPECT_TRUE(biosKeyWaiting());
    EXPECT_EQ(m.keys, (std::deque<uint16_t>{0x2E03}));
}

TEST_F(ServicesTest, TheKeyboardBufferHoldsFifteenKeystrokes) {
    for (uint16_t k = 0; k < 15; ++k) EXPECT_TRUE(m.pressKey(static_cast<uint16_t>(0x1E61 + k)));
    EXPECT_FALSE(m.pressKey(0x1F73));
    ASSERT_EQ(m.keys.size(), 15u);
    EXPECT_EQ(m.keys.front(), 0x1E61);
    EXPECT_EQ(m.keys.back(), 0x1E61 + 14);
}

// The wait drops the type-ahead, then runs the PC until a key comes and
// echoes it at the cursor; an extended key reads as 00h and shows nothing.
TEST_F(ServicesTest, FlushAndReadKeyWaitsForANewKeyAndEchoesIt) {
    biosSetCursor(0, 23, 0);
    m.pressKey(0x1E61);
    m.pressKey(0x3062);
    m.logging = true;
    bool emptyWhenWaiting = false;
    m.waitForKey = [&] {
        emptyWhenWaiting = m.keys.empty();
        m.pressKey(0x256B);
    };
    dosFlushAndReadKey();
    EXPECT_TRUE(emptyWhenWaiting);
    EXPECT_TRUE(m.keys.empty());
    EXPECT_EQ(m.log, (std::vector<Event>{Event::teletype('k', 23, 1), Event::flushAndReadKey('k')}));
    EXPECT_EQ(m.textMemory(23 * 160), 'k');
    EXPECT_EQ(m.cursorColumn, 1);

    m.clearLog();
    m.waitForKey = [&] { m.pressKey(0x48E0); };  // the grey Up key
    dosFlushAndReadKey();
    EXPECT_EQ(m.log, (std::vector<Event>{Event::flushAndReadKey(0)}));
    EXPECT_EQ(m.cursorColumn, 1);

    // With nothing to wait with, the call reads 00h at once.
    m.clearLog();
    m.waitForKey = nullptr;
    dosFlushAndReadKey();
    EXPECT_EQ(m.log, (std::vector<Event>{Event::flushAndReadKey(0)}));
}

// ---- DOS -------------------------------------------------------------------------

TEST_F(ServicesTest, SwitchCharacterEnvironmentAndTerminate) {
    m.logging = true;
    EXPECT_EQ(dosSwitchChar(), '/');

    // The emulated DOS's own environment; nothing of the host's.
    ASSERT_EQ(setenv("COMSPEC", "/bin/sh", 1), 0);
    ASSERT_EQ(setenv("ZOL_EMU_TEST_VARIABLE", "from the process", 1), 0);
    EXPECT_STREQ(environmentValue("COMSPEC"), "C:\\COMMAND.COM");
    EXPECT_EQ(environmentValue("ZOL_EMU_TEST_VARIABLE"), nullptr);
    EXPECT_EQ(environmentValue("COMSPE"), nullptr);
    unsetenv("COMSPEC");
    unsetenv("ZOL_EMU_TEST_VARIABLE");
    m.environment = {"PATH=C:\\DOS"};
    EXPECT_EQ(environmentValue("COMSPEC"), nullptr);

    try {
        dosTerminate(7);
        ADD_FAILURE() << "dosTerminate returned";
    } catch (const emu::ProgramExit& e) {
        EXPECT_EQ(e.code, 7);
    }
    EXPECT_TRUE(m.terminated);
    EXPECT_EQ(m.exitCode, 7);
    EXPECT_EQ(m.log, (std::vector<Event>{Event::switchChar('/'), Event::environment(true),
                                          Event::environment(false), Event::environment(false),
                                          Event::environment(false), Event::terminate(7)}));
}

// The characters of text row `row`, trailing blanks dropped.
std::string screenRow(const emu::Machine& m, int row) {
    std::string text;
    for (int c = 0; c < 80; ++c) text.push_back(static_cast<char>(m.textMemory(static_cast<uint16_t>(row * 160 + c * 2))));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(ServicesTest, WritesToTheConsoleGoToTheScreenAndLineByLineToTheHook) {
    std::vector<std::string> lines;
    m.onConsoleLine = [&](const std::string& line) { lines.push_back(line); };
    m.logging = true;
    EXPECT_EQ(dosWrite(1, "one\r\ntw", 7), 7);
    EXPECT_EQ(dosWrite(2, "o\tx\r\n", 5), 5);
    EXPECT_EQ(dosWrite(5, "lost", 4), 0);  // no file is open there
    EXPECT_EQ(dosWrite(1, "open", 4), 4);
    EXPECT_EQ(screenRow(m, 0), "one");
    EXPECT_EQ(screenRow(m, 1), "two     x");  // the tab to the next column of eight
    EXPECT_EQ(screenRow(m, 2), "open");
    EXPECT_EQ(m.cursorRow, 2);
    EXPECT_EQ(m.cursorColumn, 4);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two     x"}));
    EXPECT_EQ(m.writes, (std::vector<std::string>{"one\r\ntw", "o\tx\r\n", "lost", "open"}));
    ASSERT_GE(m.log.size(), 2u);
    EXPECT_EQ(m.log[0], Event::write(1, 0, 7));
    EXPECT_EQ(m.log[1], Event::teletype('o', 0, 1));
    // The line left open goes to the hook when the program ends.
    EXPECT_THROW(dosTerminate(0), emu::ProgramExit);
    EXPECT_EQ(lines.back(), "open");
}

// ---- load and execute: the emulated DOS's interpreter and its programs ----------

const uint8_t zolTail[] = {10, '/', 'c', ' ', 'Z', 'O', 'L', '.', 'C', 'O', 'M', '\r'};

// A program of the emulated DOS's: writes its arguments, one a line, and
// ends with return code 3.
std::vector<std::string> ranWith;
void argumentsProgram(int argc, char** argv) {
    ranWith.assign(argv, argv + argc);
    dosWrite(1, "ran\r\n", 5);
    dosTerminate(3);
}

class ExecuteTest : public EmuTest {
protected:
    void SetUp() override {
        EmuTest::SetUp();
        ranWith.clear();
        m.programs["C:\\ZOL.COM"] = argumentsProgram;
        m.logging = true;
    }
    void execute(const char* program, const std::string& tail) {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(tail.size())};
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        bytes.push_back('\r');
        dosExecute(program, bytes.data());
    }
};

TEST_F(ExecuteTest, TheInterpreterRunsAProgramItKnowsAndComesBack) {
    dosExecute("C:\\COMMAND.COM", zolTail);
    ASSERT_EQ(m.executions.size(), 2u);
    const emu::Execution& shell = m.executions[0];
    EXPECT_EQ(shell.commandTail, "/c ZOL.COM");
    EXPECT_EQ(shell.lengthByte, 10);
    EXPECT_EQ(shell.arguments, (std::vector<std::string>{"/c", "ZOL.COM"}));
    EXPECT_TRUE(shell.ran);
    EXPECT_EQ(shell.exitCode, 0);  // the interpreter does not pass the child's on
    const emu::Execution& child = m.executions[1];
    EXPECT_EQ(child.program, "C:\\ZOL.COM");
    EXPECT_EQ(child.depth, 1);
    EXPECT_TRUE(child.ran);
    EXPECT_EQ(child.exitCode, 3);
    EXPECT_EQ(ranWith, (std::vector<std::string>{"C:\\ZOL.COM"}));
    EXPECT_EQ(screenRow(m, 0), "ran");
    // The child's end is not the program's.
    EXPECT_FALSE(m.terminated);
    EXPECT_EQ(m.depth, 0);
    std::vector<Op> ops;
    for (const Event& e : m.log)
        if (e.op != Op::Teletype) ops.push_back(e.op);
    EXPECT_EQ(ops, (std::vector<Op>{Op::Execute, Op::Execute, Op::Write, Op::Terminate}));
    EXPECT_EQ(m.log[0], Event::execute(0));
    EXPECT_EQ(m.log[1], Event::execute(1));
}

TEST_F(ExecuteTest, NamesAreFoundAsDosFindsThem) {
    // Any case, without the extension, with the current folder's drive,
    // after runs of blanks, with the rest of the line as arguments.
    for (const char* tail : {"/C zol", "  /c   c:\\Zol.com  a  bc ", "/cZOL.COM a bc"}) {
        SCOPED_TRACE(tail);
        ranWith.clear();
        m.executions.clear();
        execute("c:\\command.com", tail);
        ASSERT_EQ(m.executions.size(), 2u);
        EXPECT_EQ(m.executions[1].program, "C:\\ZOL.COM");
        ASSERT_FALSE(ranWith.empty());
        EXPECT_EQ(ranWith[0], "C:\\ZOL.COM");
    }
    EXPECT_EQ(ranWith, (std::vector<std::string>{"C:\\ZOL.COM", "a", "bc"}));
    EXPECT_EQ(m.executions[1].commandTail, "a bc");
}

TEST_F(ExecuteTest, AnUnknownNameGetsTheInterpretersMessage) {
    execute("C:\\COMMAND.COM", "/c NOTE.COM");
    execute("C:\\COMMAND.COM", "/c D:\\ZOL.COM");
    EXPECT_TRUE(ranWith.empty());
    ASSERT_EQ(m.executions.size(), 2u);
    EXPECT_TRUE(m.executions[0].ran);
    EXPECT_EQ(screenRow(m, 0), "Bad command or file name");
    EXPECT_EQ(screenRow(m, 1), "Bad command or file name");
    EXPECT_EQ(m.cursorRow, 2);
    // Without /C, or with nothing after it, there is nothing to run.
    execute("C:\\COMMAND.COM", "");
    execute("C:\\COMMAND.COM", "/c   ");
    execute("C:\\COMMAND.COM", "ZOL.COM");
    EXPECT_EQ(m.executions.size(), 5u);
    EXPECT_EQ(m.cursorRow, 2);
}

TEST_F(ExecuteTest, AnUnknownProgramFailsWithFileNotFound) {
    dosExecute("/bin/sh", zolTail);
    dosExecute("C:\\COMMAND.EXE", zolTail);
    ASSERT_EQ(m.executions.size(), 2u);
    for (const emu::Execution& e : m.executions) {
        EXPECT_FALSE(e.ran) << e.program;
        EXPECT_EQ(e.error, emu::dosFileNotFound) << e.program;
        EXPECT_EQ(e.arguments, (std::vector<std::string>{"/c", "ZOL.COM"}));
    }
    EXPECT_TRUE(ranWith.empty());
    EXPECT_EQ(screenRow(m, 0), "");
    // A known program can also be run directly.
    dosExecute("C:\\ZOL.COM", zolTail);
    EXPECT_EQ(ranWith, (std::vector<std::string>{"C:\\ZOL.COM", "/c", "ZOL.COM"}));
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
    m.environment.clear();
    m.clockMode = emu::ClockMode::RealTime;
    dosExecute("/nonexistent", zolTail);
    dosWrite(1, "x\r\n", 3);
    while (m.frames < 2) inByte(0x3DA);
    ASSERT_EQ(frames, 2);

    m.reset();
    EXPECT_TRUE(m.textMode);
    EXPECT_EQ(m.videoMode, 3);
    EXPECT_EQ(m.textMemory(0), ' ');  // the text mode's blank screen
    EXPECT_EQ(m.planes[3], (std::array<uint8_t, 65536>{}));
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
    EXPECT_TRUE(m.writes.empty());
    EXPECT_TRUE(m.console.empty());
    EXPECT_EQ(m.environment.size(), 3u);
    EXPECT_EQ(m.clockMode, emu::ClockMode::Virtual);
    EXPECT_TRUE(m.attributeIndexState);
    EXPECT_EQ(m.crtc[0x11] & 0x80, 0x80);  // the text mode's write protection
    ASSERT_TRUE(m.onFrame);
    while (m.frames < 1) inByte(0x3DA);
    EXPECT_EQ(frames, 3);
}

}  // namespace

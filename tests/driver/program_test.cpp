// The whole program on the emulated PC: start-up, frames with a scripted mouse
// and keyboard, and the three ways out, checked on the machine's log.
//
// The program's state is static and set when it loads, so each run happens in
// a child process of its own; the child sends what the test checks back
// through a pipe.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/driver.h"
#include "note/zolcom.h"
#include "platform/emu/emu.h"
#include "render/render.h"
#include "tests/common/end_screen.h"
#include "tests/common/fresh_machine.h"
#include "vga/vga.h"

namespace {

using emu::Event;
using emu::Op;

// ---- what a run reports ---------------------------------------------------

// The program's state as the key poll at the top of a frame sees it, that is
// after the previous frame.
struct Snapshot {
    double angles[3];
    int16_t viewDistance;
    float translationX, viewportMaxX, viewportMaxY;
    float rotationStep, zoomStep;
    int16_t verticalReference, horizontalReference;
    uint16_t bytesPerLine;
    int16_t doubleBufferOn;
    uint8_t videoMode;
};

// A service call with the number of port accesses, stores, fills and
// interrupt flag changes made since the service call before it.
struct ServiceCall {
    Event event;
    uint32_t hardwareBefore;
};

struct ExecutionRecord {
    std::string program;
    std::string tail;
    uint8_t lengthByte = 0;
    int depth = 0;
    bool ran = false;
    uint16_t error = 0;
    int exitCode = -1;
    template <class Stream>
    void walk(Stream& s) {
        s.field(program);
        s.field(tail);
        s.field(lengthByte);
        s.field(depth);
        s.field(ran);
        s.field(error);
        s.field(exitCode);
    }
};

struct RunReport {
    int status = -1;                 // the child's wait status
    bool ended = false;              // the program ended through the exit call
    int exitCode = -1;
    std::vector<ServiceCall> services;
    uint32_t hardwareTotal = 0;
    std::vector<Snapshot> polls;     // one per key poll
    std::vector<ExecutionRecord> executions;
    int keysAtTextMode = -1;         // keys waiting when text mode was set
    uint32_t pictures = 0;           // frames scanned out
    uint32_t litPixels = 0;          // non-zero pixels of the last picture
    std::vector<Event> unmodelled;   // accesses the emulated PC does not model
    std::vector<std::string> writes;  // the bytes of each DOS write
    std::string screen;              // the text screen at the end, as B800:0000 holds it
    int cursorRow = -1, cursorColumn = -1;
};

// ---- a byte stream through the pipe ---------------------------------------

// The child writes its report and the parent reads it back with one walk of
// the report's fields (walkReport), so that the two sides cannot disagree on
// the order. A field is either trivially copyable, a string, a vector of
// either, or a record with a walk of its own.

struct Writer {
    std::string bytes;
    bool ok = true;
    template <class T>
    void field(const T& value) {
        if constexpr (requires(T& t, Writer& w) { t.walk(w); }) {
            const_cast<T&>(value).walk(*this);
        } else {
            static_assert(std::is_trivially_copyable_v<T>);
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    void field(const std::string& text) {
        field(static_cast<uint32_t>(text.size()));
        bytes += text;
    }
    template <class T>
    void field(const std::vector<T>& items) {
        field(static_cast<uint32_t>(items.size()));
        for (const T& item : items) field(item);
    }
};

struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    template <class T>
    void field(T& value) {
        if constexpr (requires(T& t, Reader& r) { t.walk(r); }) {
            value.walk(*this);
        } else {
            static_assert(std::is_trivially_copyable_v<T>);
            if (at + sizeof value > bytes.size()) {
                ok = false;
                return;
            }
            std::memcpy(&value, bytes.data() + at, sizeof value);
            at += sizeof value;
        }
    }
    void field(std::string& text) {
        uint32_t size = 0;
        field(size);
        if (!ok || at + size > bytes.size()) {
            ok = false;
            return;
        }
        text.assign(bytes, at, size);
        at += size;
    }
    template <class T>
    void field(std::vector<T>& items) {
        uint32_t size = 0;
        field(size);
        for (uint32_t i = 0; ok && i < size; ++i) {
            T item{};
            field(item);
            items.push_back(item);
        }
    }
};

template <class Stream>
void walkReport(Stream& s, RunReport& run) {
    s.field(run.ended);
    s.field(run.exitCode);
    s.field(run.services);
    s.field(run.hardwareTotal);
    s.field(run.polls);
    s.field(run.executions);
    s.field(run.keysAtTextMode);
    s.field(run.pictures);
    s.field(run.litPixels);
    s.field(run.unmodelled);
    s.field(run.writes);
    s.field(run.screen);
    s.field(run.cursorRow);
    s.field(run.cursorColumn);
}

// ---- one run --------------------------------------------------------------

// The command interpreter that COMSPEC names: the emulated DOS's own, none
// (COMSPEC not set), or one the DOS does not have.
enum class Interpreter { Own, Unset, Unknown };

struct RunSetup {
    std::vector<std::string> arguments;  // after the program's name
    bool mouse = true;
    DisplayCombination display{0x1A, 0x08};  // what the BIOS says of the adapter
    bool keyAtStart = false;
    int keyAtFrame = 0;                  // a key arrives in this frame's poll (1 = first)
    Interpreter interpreter = Interpreter::Own;
    // before each frame's mouse reading: frame number (1 = first), machine
    std::function<void(int, emu::Machine&)> mouseScript;
};

// Any run that has not ended by then gets a key, so a broken loop cannot hang.
constexpr int frameLimit = 400;

// The child: runs the program, reports, never returns.
[[noreturn]] void runChild(const RunSetup& setup, int fd) {
    emu::Session session({.logging = true,
                          .mousePresent = setup.mouse,
                          .hooks = {.waitForKey = [] { emu::machine().pressKey(0x256B); },
                                    .programs = {{emu::noteProgram, zolComMain}}}});
    emu::Machine& m = session.machine();

    RunReport run;
    uint32_t hardwareSince = 0;
    auto absorbLog = [&] {
        for (const Event& e : m.log) {
            // The characters the DOS puts on the screen are checked there.
            if (e.op == Op::Teletype) continue;
            if (emu::isHardware(e.op)) {
                ++hardwareSince;
                ++run.hardwareTotal;
            } else if (emu::isService(e.op)) {
                run.services.push_back(ServiceCall{e, hardwareSince});
                hardwareSince = 0;
            }
        }
        m.log.clear();
    };

    if (setup.interpreter == Interpreter::Unset) m.environment = {"PATH=C:\\DOS"};
    if (setup.interpreter == Interpreter::Unknown) m.environment = {"COMSPEC=C:\\4DOS.COM"};
    m.displayCombination = setup.display;
    int frame = 0;
    m.onKeyPoll = [&] {
        absorbLog();
        ++frame;
        run.polls.push_back(Snapshot{{angles[0], angles[1], angles[2]},
                                     viewDistance,
                                     translationX,
                                     viewportMaxX,
                                     viewportMaxY,
                                     rotationStep,
                                     zoomStep,
                                     verticalReference,
                                     horizontalReference,
                                     bytesPerLine,
                                     doubleBufferOn,
                                     m.videoMode});
        if (setup.mouseScript) setup.mouseScript(frame, m);
        if (frame == setup.keyAtFrame || frame == frameLimit) m.pressKey(0x1071);
    };
    m.onModeSet = [&](uint8_t mode) {
        if (mode == 3) run.keysAtTextMode = static_cast<int>(m.keys.size());
    };
    m.onFrame = [&](const emu::Picture& picture) {
        ++run.pictures;
        run.litPixels = 0;
        for (uint8_t index : picture.index) run.litPixels += index != 0 ? 1u : 0u;
    };
    if (setup.keyAtStart) m.pressKey(0x1071);

    emu::ArgumentVector arguments("zol3d", setup.arguments);
    try {
        programMain(arguments.argc(), arguments.argv());
    } catch (const emu::ProgramExit& exit) {
        run.ended = true;
        run.exitCode = exit.code;
    }
    absorbLog();

    for (const emu::Execution& e : m.executions)
        run.executions.push_back(
            ExecutionRecord{e.program, e.commandTail, e.lengthByte, e.depth, e.ran, e.error, e.exitCode});
    run.unmodelled = m.unmodelled;
    run.writes = m.writes;
    for (uint16_t a = 0; a < 4000; ++a) run.screen.push_back(static_cast<char>(m.textMemory(a)));
    run.cursorRow = m.cursorRow;
    run.cursorColumn = m.cursorColumn;

    Writer w;
    walkReport(w, run);
    size_t sent = 0;
    while (sent < w.bytes.size()) {
        const ssize_t n = write(fd, w.bytes.data() + sent, w.bytes.size() - sent);
        if (n <= 0) _exit(3);
        sent += static_cast<size_t>(n);
    }
    _exit(run.ended ? 0 : 2);
}

RunReport runProgram(const RunSetup& setup) {
    RunReport run;
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return run;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork";
        return run;
    }
    if (pid == 0) {
        close(fds[0]);
        runChild(setup, fds[1]);
    }
    close(fds[1]);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    waitpid(pid, &run.status, 0);

    Reader r{bytes};
    walkReport(r, run);
    EXPECT_TRUE(r.ok && r.at == bytes.size()) << "incomplete report from the child";
    EXPECT_EQ(run.unmodelled, std::vector<Event>{}) << "the run made accesses the emulated PC does not model";
    return run;
}

std::string describeServices(const RunReport& run) {
    std::ostringstream out;
    for (const ServiceCall& s : run.services) out << "  [" << s.hardwareBefore << "] " << emu::describe(s.event) << "\n";
    return out.str();
}

// ZOL.COM's note as it writes it, from the end screen's fixture.
std::string zolNote() { return testsupport::EndScreen::expected().written("note"); }

// The exit sequence as the log must show it (but for the characters put on
// the screen): the interpreter, when COMSPEC names one, runs ZOL.COM, which
// writes its note; the cursor goes where the end screen has the final key's
// echo, which comes before the key's read.
std::vector<Event> exitSequence(Interpreter interpreter) {
    std::vector<Event> events = {Event::setVideoMode(3), Event::environment(interpreter != Interpreter::Unset)};
    if (interpreter != Interpreter::Unset) {
        events.push_back(Event::switchChar('/'));
        events.push_back(Event::execute(0));
    }
    if (interpreter == Interpreter::Own) {
        events.push_back(Event::execute(1));
        events.push_back(Event::write(1, 0, static_cast<uint32_t>(zolNote().size())));  // the whole note, in one write
        events.push_back(Event::terminate(0));
    }
    const testsupport::EndScreen::Place echo =
        testsupport::EndScreen::expected().rows({{"key", "k"}, {"then", ""}}).places["key"];
    events.push_back(Event::setCursor(0, static_cast<uint8_t>(echo.row), static_cast<uint8_t>(echo.column)));
    events.push_back(Event::flushAndReadKey('k'));
    events.push_back(Event::terminate(0));
    return events;
}

std::vector<Event> eventsOf(const RunReport& run, size_t from = 0) {
    std::vector<Event> events;
    for (size_t i = from; i < run.services.size(); ++i) events.push_back(run.services[i].event);
    return events;
}

// The rows of the text screen, blanks at their ends dropped.
std::vector<std::string> screenRows(const RunReport& run) {
    std::string characters;
    for (size_t i = 0; i < run.screen.size(); i += 2) characters.push_back(run.screen[i]);
    return testsupport::screenRows(characters);
}

class ProgramTest : public testing::Test {
protected:
    // A run with a key at the second frame: it shows two frames when it
    // runs, and touches no hardware when it ends at once.
    void expectRunsOrEndsAtOnce(RunSetup setup, bool runs) {
        setup.keyAtFrame = 2;
        const RunReport run = runProgram(setup);
        expectExit(run);
        EXPECT_EQ(run.polls.size(), runs ? 2u : 0u);
        EXPECT_EQ(run.hardwareTotal > 0, runs);
    }

    // The run ended through the exit sequence, which is the tail of the log,
    // and left the end screen: the note (when ZOL.COM ran, and nothing where
    // no interpreter ran it) and the echoed key, the cursor after it.
    static void expectExit(const RunReport& run, Interpreter interpreter = Interpreter::Own) {
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "child status " << run.status;
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0);
        const std::vector<Event> tail = exitSequence(interpreter);
        ASSERT_GE(run.services.size(), tail.size()) << describeServices(run);
        EXPECT_EQ(eventsOf(run, run.services.size() - tail.size()), tail) << describeServices(run);
        // nothing reaches the adapter from the text mode call on
        for (size_t i = run.services.size() - tail.size() + 1; i < run.services.size(); ++i) {
            EXPECT_EQ(run.services[i].hardwareBefore, 0u) << i;
        }
        switch (interpreter) {
        case Interpreter::Own:
            ASSERT_EQ(run.executions.size(), 2u);
            EXPECT_EQ(run.executions[0].program, "C:\\COMMAND.COM");
            EXPECT_EQ(run.executions[0].lengthByte, 10);
            EXPECT_EQ(run.executions[0].tail, "/c ZOL.COM");
            EXPECT_TRUE(run.executions[0].ran);
            EXPECT_EQ(run.executions[1].program, "C:\\ZOL.COM");
            EXPECT_EQ(run.executions[1].depth, 1);
            EXPECT_EQ(run.executions[1].exitCode, 0);
            EXPECT_EQ(run.writes, std::vector<std::string>{zolNote()});
            break;
        case Interpreter::Unknown:
            ASSERT_EQ(run.executions.size(), 1u);
            EXPECT_EQ(run.executions[0].program, "C:\\4DOS.COM");
            EXPECT_FALSE(run.executions[0].ran);
            EXPECT_EQ(run.executions[0].error, emu::dosFileNotFound);
            EXPECT_TRUE(run.writes.empty());
            break;
        case Interpreter::Unset:
            EXPECT_TRUE(run.executions.empty());
            EXPECT_TRUE(run.writes.empty());
            break;
        }
        // The run ends with the program: nothing comes after the echo.
        const testsupport::EndScreen& end = testsupport::EndScreen::expected();
        testsupport::Parts parts{{"key", "k"}, {"then", ""}};
        if (interpreter != Interpreter::Own) parts["note"] = "";
        const testsupport::EndScreen::Rows want = end.rows(parts);
        ASSERT_EQ(want.error, "");
        EXPECT_TRUE(testsupport::sameRows(screenRows(run), want.rows));
        EXPECT_EQ(run.cursorRow, end.cursorRow);
        EXPECT_EQ(run.cursorColumn, end.cursorColumn);
    }

    // Every frame sees the values the start-up sets (pinned: they are given,
    // not derived), and angles[1] never changes.
    static void expectFrameState(const RunReport& run) {
        for (const Snapshot& s : run.polls) {
            EXPECT_EQ(s.translationX, 10.0f);
            EXPECT_EQ(s.viewportMaxX, 359.0f);
            EXPECT_EQ(s.viewportMaxY, 299.0f);
            EXPECT_EQ(s.zoomStep, 9.0f);
            EXPECT_EQ(s.angles[1], 6.28319);
            EXPECT_EQ(s.bytesPerLine, 90);
            EXPECT_EQ(s.doubleBufferOn, 1);
            EXPECT_EQ(s.videoMode, 0x13);
        }
    }
};

// ---- the ways out ------------------------------------------------------------

enum class Way { RefusedArgument, MissingArgument, NoMouse, NoVga, KeyAtStart, KeyInFrameFour };

struct ExitCase {
    const char* name;
    Way way;
    Interpreter interpreter;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitPath : public ProgramTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitPath, EndsThroughTheExitSequence) {
    const ExitCase& c = GetParam();
    RunSetup setup;
    setup.arguments = {"0.05"};
    setup.interpreter = c.interpreter;
    switch (c.way) {
        case Way::RefusedArgument: setup.arguments = {"0.3"}; break;
        case Way::MissingArgument: setup.arguments = {}; break;
        case Way::NoMouse: setup.mouse = false; break;
        case Way::NoVga: setup.display = {0x00, 0x00}; break;
        case Way::KeyAtStart: setup.keyAtStart = true; break;
        case Way::KeyInFrameFour: setup.keyAtFrame = 4; break;
    }
    const RunReport run = runProgram(setup);
    expectExit(run, c.interpreter);
    const std::vector<Event> tail = exitSequence(c.interpreter);
    const std::vector<Event> before = eventsOf(run);
    const std::vector<Event> start(before.begin(), before.end() - static_cast<ptrdiff_t>(tail.size()));

    switch (c.way) {
        case Way::RefusedArgument:
        case Way::MissingArgument:
            // neither the mouse nor the display is touched
            EXPECT_TRUE(start.empty()) << describeServices(run);
            EXPECT_EQ(run.hardwareTotal, 0u);
            break;
        case Way::NoMouse:
            EXPECT_EQ(start, std::vector<Event>{Event::mouseReset(0)}) << describeServices(run);
            EXPECT_EQ(run.hardwareTotal, 0u);
            break;
        case Way::NoVga:
            // asked after the mouse, and the display never touched
            EXPECT_EQ(start, (std::vector<Event>{Event::mouseReset(0xFFFF), Event::displayCombination(0, 0)}))
                << describeServices(run);
            EXPECT_EQ(run.hardwareTotal, 0u);
            break;
        case Way::KeyAtStart:
        case Way::KeyInFrameFour: {
            const int frames = c.way == Way::KeyAtStart ? 1 : 4;
            // mouse reset, the adapter asked for, the mode set under the
            // unchained mode, then per frame a key poll and (without a key) a
            // mouse reading
            ASSERT_EQ(start.size(), static_cast<size_t>(3 + 2 * frames - 1)) << describeServices(run);
            EXPECT_EQ(start[0], Event::mouseReset(0xFFFF));
            EXPECT_EQ(start[1], Event::displayCombination(0x1A, 0x08));
            EXPECT_EQ(start[2], Event::setVideoMode(0x13));
            EXPECT_EQ(run.services[1].hardwareBefore, 0u);
            for (int f = 0; f < frames - 1; ++f) {
                EXPECT_EQ(start[3 + 2 * f], Event::keyWaiting(false));
                EXPECT_EQ(start[4 + 2 * f].op, Op::MouseStatus);
            }
            EXPECT_EQ(start.back(), Event::keyWaiting(true));
            // the display was set up before the first poll, and the frame that
            // saw the key drew nothing
            EXPECT_GT(run.services[3].hardwareBefore, 0u);
            EXPECT_EQ(run.services[start.size()].hardwareBefore, 0u);
            ASSERT_EQ(run.polls.size(), static_cast<size_t>(frames));
            expectFrameState(run);
            EXPECT_EQ(run.polls[0].verticalReference, 100);
            EXPECT_EQ(run.polls[0].horizontalReference, 150);
            // the key is left for the sibling program; the final wait takes a new one
            EXPECT_EQ(run.keysAtTextMode, 1);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitPath,
    testing::Values(ExitCase{"refused", Way::RefusedArgument, Interpreter::Own},
                    ExitCase{"refusedWithoutComspec", Way::RefusedArgument, Interpreter::Unset},
                    ExitCase{"refusedWithAnUnknownInterpreter", Way::RefusedArgument, Interpreter::Unknown},
                    ExitCase{"missing", Way::MissingArgument, Interpreter::Own},
                    ExitCase{"noMouse", Way::NoMouse, Interpreter::Own},
                    ExitCase{"noMouseWithoutComspec", Way::NoMouse, Interpreter::Unset},
                    ExitCase{"noVga", Way::NoVga, Interpreter::Own},
                    ExitCase{"noVgaWithAnUnknownInterpreter", Way::NoVga, Interpreter::Unknown},
                    ExitCase{"keyAtStart", Way::KeyAtStart, Interpreter::Own},
                    ExitCase{"keyAtStartWithoutComspec", Way::KeyAtStart, Interpreter::Unset},
                    ExitCase{"keyInFrameFour", Way::KeyInFrameFour, Interpreter::Own},
                    ExitCase{"keyInFrameFourWithAnUnknownInterpreter", Way::KeyInFrameFour, Interpreter::Unknown}),
    [](const testing::TestParamInfo<ExitCase>& p) { return std::string(p.param.name); });

// Arguments that pass or are refused, seen from the outside: a refused one
// never sets a video mode other than the final text mode.
struct ArgumentRun {
    std::vector<std::string> arguments;
    bool runs;
};

class ArgumentOnMachine : public ProgramTest, public testing::WithParamInterface<ArgumentRun> {};

TEST_P(ArgumentOnMachine, RunsOrEndsAtOnce) {
    RunSetup setup;
    setup.arguments = GetParam().arguments;
    expectRunsOrEndsAtOnce(setup, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentOnMachine,
    testing::Values(ArgumentRun{{"0.29"}, true}, ArgumentRun{{"0.3"}, false}, ArgumentRun{{"-0"}, false},
                    ArgumentRun{{""}, false}, ArgumentRun{{"ZOL"}, false}, ArgumentRun{{"1e-50"}, false},
                    ArgumentRun{{"0.1xyz"}, true}, ArgumentRun{{"   0.05"}, true},
                    ArgumentRun{{"-1"}, true}, ArgumentRun{{"+INF"}, false}, ArgumentRun{{"-NAN"}, false},
                    ArgumentRun{{"-INF"}, true}, ArgumentRun{{"inf"}, false},
                    ArgumentRun{{"0.05", "0.3"}, true}, ArgumentRun{{"0.3", "0.05"}, false}));

// What the BIOS says of the adapter: a VGA (with a monochrome or a colour
// display) runs the logo; anything else, or a BIOS that does not know the
// call, leads to the exit sequence before the display is touched.
struct DisplayRun {
    const char* name;
    DisplayCombination display;
    bool runs;
};

class AdapterCheck : public ProgramTest, public testing::WithParamInterface<DisplayRun> {};

TEST_P(AdapterCheck, RunsOnAVgaOnly) {
    RunSetup setup;
    setup.arguments = {"0.05"};
    setup.display = GetParam().display;
    expectRunsOrEndsAtOnce(setup, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, AdapterCheck,
    testing::Values(DisplayRun{"vgaColour", {0x1A, 0x08}, true}, DisplayRun{"vgaMonochrome", {0x1A, 0x07}, true},
                    DisplayRun{"egaColour", {0x1A, 0x04}, false}, DisplayRun{"egaMonochrome", {0x1A, 0x05}, false},
                    DisplayRun{"mda", {0x1A, 0x01}, false}, DisplayRun{"cga", {0x1A, 0x02}, false},
                    DisplayRun{"mcgaColour", {0x1A, 0x0C}, false}, DisplayRun{"none", {0x1A, 0x00}, false},
                    DisplayRun{"unknownCode", {0x1A, 0xFF}, false},
                    // the call unknown: BL is whatever it was, even 08h
                    DisplayRun{"callUnknown", {0x00, 0x08}, false},
                    DisplayRun{"callUnknownOtherAl", {0x1B, 0x08}, false}),
    [](const testing::TestParamInfo<DisplayRun>& p) { return std::string(p.param.name); });

// ---- frames ------------------------------------------------------------------

// The emulated mouse driver starts at (320, 100), so without any movement the
// first frame turns once to the right and not vertically.
struct FirstFrameCase {
    const char* name;
    bool move;
    int x, y;
    int horizontalSteps, verticalSteps;
};

class FirstFrame : public ProgramTest, public testing::WithParamInterface<FirstFrameCase> {};

TEST_P(FirstFrame, StepsAgainstTheInitialReferences) {
    const FirstFrameCase& c = GetParam();
    RunSetup setup;
    setup.arguments = {"0.25"};
    setup.keyAtFrame = 3;
    if (c.move) {
        setup.mouseScript = [c](int, emu::Machine& m) { m.setMouse(c.x, c.y, 0); };
    }
    const RunReport run = runProgram(setup);
    expectExit(run);
    ASSERT_EQ(run.polls.size(), 3u);
    expectFrameState(run);
    EXPECT_EQ(run.polls[0].rotationStep, 0.25f);
    // the load-time angles before the first frame
    EXPECT_EQ(run.polls[0].angles[0], 5.68319);
    EXPECT_EQ(run.polls[0].angles[2], 5.79778);
    for (size_t i = 1; i < 3; ++i) {  // one step at most, and none while the pointer stays
        EXPECT_EQ(run.polls[i].angles[0], 5.68319 + 0.25 * c.horizontalSteps) << i;
        EXPECT_EQ(run.polls[i].angles[2], 5.79778 + 0.25 * c.verticalSteps) << i;
        EXPECT_EQ(run.polls[i].viewDistance, 500);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstFrame,
    testing::Values(FirstFrameCase{"mouseAtReset", false, 0, 0, 1, 0},
                    FirstFrameCase{"atTheReferences", true, 150, 100, 0, 0},
                    FirstFrameCase{"up", true, 150, 20, 0, 1},
                    FirstFrameCase{"downLeft", true, 0, 199, -1, -1},
                    FirstFrameCase{"farRightAndUp", true, 638, 0, 1, 1}),
    [](const testing::TestParamInfo<FirstFrameCase>& p) { return std::string(p.param.name); });

TEST_F(ProgramTest, NegativeStepTurnsTheOtherWay) {
    RunSetup setup;
    setup.arguments = {"-1"};
    setup.keyAtFrame = 4;
    // first frame at the references, then the pointer moves up and stays
    setup.mouseScript = [](int frame, emu::Machine& m) { m.setMouse(150, frame == 1 ? 100 : 60, 0); };
    const RunReport run = runProgram(setup);
    expectExit(run);
    ASSERT_EQ(run.polls.size(), 4u);
    EXPECT_EQ(run.polls[2].angles[2], 5.79778 - 1.0);
    EXPECT_EQ(run.polls[3].angles[2], 5.79778 - 1.0);
    EXPECT_EQ(run.polls[3].angles[0], 5.68319);
}

TEST_F(ProgramTest, ButtonsZoomFrameByFrame) {
    RunSetup setup;
    setup.arguments = {"0.05"};
    // right button for 60 frames, then left and right together once (from
    // -4 only the increase applies), then the left button alone
    setup.mouseScript = [](int frame, emu::Machine& m) {
        const uint16_t buttons = frame <= 60 ? 2 : frame == 61 ? 3 : frame <= 150 ? 1 : 4;
        m.setMouse(150, 100, buttons);
    };
    setup.keyAtFrame = 160;
    const RunReport run = runProgram(setup);
    expectExit(run);
    ASSERT_EQ(run.polls.size(), 160u);
    expectFrameState(run);
    EXPECT_EQ(run.polls[1].viewDistance, 491);
    EXPECT_EQ(run.polls[56].viewDistance, -4);
    EXPECT_EQ(run.polls[60].viewDistance, -4);
    EXPECT_EQ(run.polls[61].viewDistance, 5);  // both buttons
    EXPECT_EQ(run.polls[62].viewDistance, 14);
    EXPECT_EQ(run.polls[138].viewDistance, 698);
    EXPECT_EQ(run.polls[139].viewDistance, 707);
    EXPECT_EQ(run.polls[150].viewDistance, 707);
    EXPECT_EQ(run.polls[159].viewDistance, 707);  // middle button: nothing
    for (const Snapshot& s : run.polls) {
        EXPECT_EQ((s.viewDistance - 500) % 9, 0) << s.viewDistance;
    }
    // every frame was drawn and shown, and the last shows the logo
    EXPECT_GE(run.pictures, 159u);
    EXPECT_GT(run.litPixels, 0u);
}

TEST_F(ProgramTest, NegativeInfiniteStepRunsWithAMovingPointer) {
    RunSetup setup;
    setup.arguments = {"-INF"};
    // a pointer going round a square: both axes move in every frame
    setup.mouseScript = [](int frame, emu::Machine& m) {
        static const int corners[4][2] = {{100, 50}, {300, 50}, {300, 150}, {100, 150}};
        const int* corner = corners[frame % 4];
        m.setMouse(corner[0], corner[1], frame % 3 == 0 ? 1 : 2);
    };
    setup.keyAtFrame = 12;
    const RunReport run = runProgram(setup);
    expectExit(run);
    ASSERT_EQ(run.polls.size(), 12u);
    expectFrameState(run);
    EXPECT_EQ(run.polls[0].rotationStep, -INFINITY);
    EXPECT_FALSE(std::isfinite(run.polls[11].angles[0]));
    EXPECT_FALSE(std::isfinite(run.polls[11].angles[2]));
    EXPECT_GE(run.pictures, 11u);
    // Every coordinate a NaN, stored as -32768 like a 387's integer store:
    // every line lies off the page, and the picture stays black. (DOSBox,
    // whose FPU works in doubles, lights one pixel at (178, 99) instead; the
    // DOSBox picture tests leave -INF out for that.)
    EXPECT_EQ(run.litPixels, 0u);
}

}  // namespace

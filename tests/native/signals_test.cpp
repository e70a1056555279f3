// zol3d and the signals that end it, and the terminal it waits on: run on a
// pseudo-terminal of the test's own (or with a pipe for standard input) and
// SDL's dummy video driver, since no window is needed for the final key
// wait or the interpreter's run. The argument 0.3 is refused, so the
// program goes straight to the exit sequence.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/common/terminal.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string zol3d = ZOL3D_WINDOW;

// No display, and COMSPEC only as given.
ts::Environment headless(const std::string& comspec = "", const std::string& mark = "") {
    ts::Environment env{{"SDL_VIDEODRIVER=dummy"}, {"COMSPEC", "DISPLAY", "WAYLAND_DISPLAY"}};
    if (!comspec.empty()) env.set.push_back("COMSPEC=" + comspec);
    if (!mark.empty()) env.set.push_back("ZOL_MARK=" + mark);
    return env;
}

// A stand-in command interpreter: creates the file ZOL_MARK names, then
// waits for a line of standard input.
std::string waitingInterpreter(const std::string& dir) {
    const std::string path = dir + "/interpreter.sh";
    ts::writeText(path, "#!/bin/sh\n: > \"$ZOL_MARK\"\nread line\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// Ended by the signal itself: a shell shows 128 + its number.
testing::AssertionResult endedBy(int status, int signal) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == signal) return testing::AssertionSuccess();
    if (WIFEXITED(status)) return testing::AssertionFailure() << "exited with status " << WEXITSTATUS(status);
    return testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
}

class EndingSignal : public testing::TestWithParam<int> {};

// The final key wait has put the terminal into character mode; the signal
// ends the program at once, by itself, with the terminal as it was.
TEST_P(EndingSignal, AtTheFinalKeyWaitRestoresTheTerminal) {
    ts::Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    const termios before = terminal.settings();
    ASSERT_TRUE(before.c_lflag & ICANON);
    ASSERT_TRUE(terminal.start({zol3d, "0.3"}, headless()));
    ASSERT_TRUE(terminal.waitUntil([&] { return !terminal.canonical(); }, ts::Seconds(20)))
        << "the final wait never began: " << terminal.output();
    ASSERT_EQ(kill(terminal.pid(), GetParam()), 0);
    int status = 0;
    ASSERT_TRUE(terminal.waitEnd(ts::Seconds(5), status)) << "still running 5 s after " << ts::signalName(GetParam());
    EXPECT_TRUE(endedBy(status, GetParam()));
    EXPECT_EQ(terminal.settings().c_lflag, before.c_lflag) << "the terminal was not restored";
}

// While the interpreter runs (it waits for a line that never comes) the
// program ends as promptly, without waiting for it.
TEST_P(EndingSignal, WhileTheInterpreterRuns) {
    const std::string dir = ts::makeTempDir("signal");
    const std::string mark = dir + "/interpreter-started";
    ts::Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.start({zol3d, "0.3"}, headless(waitingInterpreter(dir), mark)));
    ASSERT_TRUE(terminal.waitUntil([&] { return ts::fileExists(mark); }, ts::Seconds(20))) << terminal.output();
    ASSERT_EQ(kill(terminal.pid(), GetParam()), 0);
    int status = 0;
    ASSERT_TRUE(terminal.waitEnd(ts::Seconds(5), status)) << "still running 5 s after " << ts::signalName(GetParam());
    EXPECT_TRUE(endedBy(status, GetParam()));
    EXPECT_TRUE(terminal.canonical());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& p) { return ts::signalName(p.param); });

// Standard input a pipe that stays open and empty, as in "sleep 12 | timeout
// 3 zol3d 0.3": the final wait reads it, and SIGTERM and SIGINT end that
// read too.
TEST(EndingSignalWithoutTerminal, EndsTheWaitOnAPipe) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(ts::signalName(signal));
        const std::string dir = ts::makeTempDir("signal");
        const std::string mark = dir + "/interpreter-ran";
        const std::string interpreter = dir + "/interpreter.sh";
        ts::writeText(interpreter, "#!/bin/sh\n: > \"$ZOL_MARK\"\n");
        std::filesystem::permissions(interpreter, std::filesystem::perms::owner_all);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        pid_t pid = ts::spawn({zol3d, "0.3"}, headless(interpreter, mark), dir + "/out", dir + "/err", input[0]);
        close(input[0]);
        ASSERT_GT(pid, 0);
        // Once the interpreter has run the program is at the final wait, or
        // about to be; the signal ends it either way.
        ASSERT_TRUE(ts::waitUntil([&] { return ts::fileExists(mark); }, ts::Seconds(20)));
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        const bool ended = ts::waitFor(pid, ts::Seconds(5), status);
        close(input[1]);
        if (!ended) ts::stop(pid);
        ASSERT_TRUE(ended) << "still running 5 s after the signal";
        EXPECT_TRUE(endedBy(status, signal));
    }
}

// Ctrl+Z at the final wait stops the program and its shell takes its own
// terminal settings back; after fg the wait is in character mode again,
// and one key, without Enter, ends it with status 0. Run in bash with job
// control (line editing off, so that only the program changes the
// terminal's mode).
TEST(StopAndContinue, FgPutsTheTerminalBackIntoTheWait) {
    ts::Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    ts::Environment env = headless();
    env.set.insert(env.set.end(), {"PS1=$ ", "TERM=dumb", "LC_ALL=C", "ZOL3D=" + zol3d});
    ASSERT_TRUE(terminal.start({"bash", "--norc", "--noprofile", "--noediting", "-i"}, env));
    ASSERT_TRUE(terminal.waitUntil([&] { return terminal.output().find("$ ") != std::string::npos; },
                                   ts::Seconds(20)))
        << terminal.output();
    terminal.type("\"$ZOL3D\" 0.3\n");
    ASSERT_TRUE(terminal.waitUntil([&] { return !terminal.canonical(); }, ts::Seconds(20)))
        << "the final wait never began: " << terminal.output();
    terminal.type("\x1a");  // Ctrl+Z
    ASSERT_TRUE(terminal.waitUntil(
        [&] { return terminal.canonical() && terminal.output().find("Stopped") != std::string::npos; },
        ts::Seconds(20)))
        << terminal.output();
    terminal.type("fg\n");
    ASSERT_TRUE(terminal.waitUntil([&] { return !terminal.canonical(); }, ts::Seconds(20)))
        << "after fg the wait is not in character mode: " << terminal.output();
    // The key alone ends the program: the shell prompts again.
    const size_t typed = terminal.output().size();
    terminal.type("k");
    ASSERT_TRUE(terminal.waitUntil([&] { return terminal.output().find("$ ", typed) != std::string::npos; },
                                   ts::Seconds(20)))
        << terminal.output();
    terminal.type("echo \"status $?\"\n");
    EXPECT_TRUE(terminal.waitUntil([&] { return terminal.output().find("status 0") != std::string::npos; },
                                   ts::Seconds(20)))
        << terminal.output();
    EXPECT_TRUE(terminal.canonical());
    terminal.type("exit\n");
    int status = 0;
    EXPECT_TRUE(terminal.waitEnd(ts::Seconds(20), status)) << terminal.output();
    EXPECT_FALSE(terminal.failedTyping());
}

}  // namespace

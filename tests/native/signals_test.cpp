// zol3d and the signals that end it, headless: SDL's dummy video driver
// (asked for by name) gives it a window that shows nothing and sends no
// key, so that with the refused argument 0.3 the program goes straight
// through the exit sequence to its final key wait and stays there.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/common/end_screen.h"
#include "tests/common/terminal.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string zol3d = ZOL3D_WINDOW;

const ts::Environment headless{{"SDL_VIDEODRIVER=dummy"}, {"DISPLAY", "WAYLAND_DISPLAY"}};

// ZOL.COM's note: once it is on standard output the exit sequence has
// reached its final key wait.
std::string note() { return ts::EndScreen::expected().written("note", "\n"); }

// Ended by the signal itself: a shell shows 128 + its number.
testing::AssertionResult endedBy(int status, int signal) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == signal) return testing::AssertionSuccess();
    if (WIFEXITED(status)) return testing::AssertionFailure() << "exited with status " << WEXITSTATUS(status);
    return testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
}

class EndingSignal : public testing::TestWithParam<int> {};

// At the final key wait, where the program sleeps until each retrace, the
// signal ends it at once, by itself.
TEST_P(EndingSignal, EndsTheFinalKeyWaitByItself) {
    const std::string dir = ts::makeTempDir("signal");
    pid_t pid = ts::spawn({zol3d, "0.3"}, headless, dir + "/out", dir + "/err");
    ASSERT_GT(pid, 0);
    const bool waiting = ts::waitUntil([&] { return ts::readText(dir + "/out") == note(); }, ts::Seconds(20));
    if (!waiting) ts::stop(pid);
    ASSERT_TRUE(waiting) << "the note never came: " << ts::readText(dir + "/out") << ts::readText(dir + "/err");
    ASSERT_EQ(kill(pid, GetParam()), 0);
    int status = 0;
    const bool ended = ts::waitFor(pid, ts::Seconds(5), status);
    if (!ended) ts::stop(pid);
    ASSERT_TRUE(ended) << "still running 5 s after " << ts::signalName(GetParam());
    EXPECT_TRUE(endedBy(status, GetParam()));
    EXPECT_EQ(ts::readText(dir + "/err"), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& p) { return ts::signalName(p.param); });

}  // namespace

// zol3d on a private Xvfb where the X connection is the point: with a
// standard descriptor closed at start the connection must not take its
// place (ZOL.COM's note, written on standard output, would go into it), a
// signal that ends the program while the window is open closes the window
// first, and ends it as well while the server does not answer.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/common/terminal.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string zol3d = ZOL3D_WINDOW;

class ZolOnX : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x_.ok()) << x_.error();
        dir_ = ts::makeTempDir("window-process");
    }
    ts::Environment display() const {
        return {{"DISPLAY=" + x_.display()}, {"COMSPEC", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    }
    // xdotool on our display, to its end; its output.
    ts::Result xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return ts::run(argv, {{"DISPLAY=" + x_.display()}, {}}, ts::Seconds(30));
    }

    ts::Xvfb x_;
    std::string dir_;
};

// zol3d 0.3 goes straight to the exit sequence, with the X connection open
// from the start, and waits for a key in its window.
TEST_F(ZolOnX, EndsWithAStandardDescriptorClosedAtStart) {
    for (const int fd : {0, 1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
        pid_t pid = ts::spawn({zol3d, "0.3"}, display(), fd == 1 ? ts::closedOutput : dir_ + "/out",
                              fd == 2 ? ts::closedOutput : dir_ + "/err", fd == 0 ? ts::closedInput : -1);
        ASSERT_GT(pid, 0);
        const ts::Result search = xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)});
        const std::string window = search.out.substr(0, search.out.find('\n'));
        EXPECT_FALSE(window.empty()) << "no window appeared";
        if (!window.empty()) xdotool({"windowfocus", "--sync", window, "key", "space"});
        int status = 0;
        const bool ended = ts::waitFor(pid, ts::Seconds(20), status);
        if (!ended) ts::stop(pid);
        ASSERT_TRUE(ended) << "still running after 20 s";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << ts::readText(dir_ + "/err");
    }
}

class SignalWhileShown : public ZolOnX, public testing::WithParamInterface<int> {};

// On a terminal of the test's own: the signal ends the program by itself,
// the window gone with it and the terminal as it was, never reaching the
// final key wait.
TEST_P(SignalWhileShown, ClosesTheWindowAndEndsByTheSignal) {
    ts::Terminal terminal;
    ASSERT_TRUE(terminal.ok());
    const termios before = terminal.settings();
    ASSERT_TRUE(terminal.start({zol3d, "0.05"}, display()));
    const ts::Result search =
        xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(terminal.pid())});
    const std::string window = search.out.substr(0, search.out.find('\n'));
    ASSERT_FALSE(window.empty()) << "no window appeared: " << terminal.output();
    ASSERT_EQ(kill(terminal.pid(), GetParam()), 0);
    int status = 0;
    ASSERT_TRUE(terminal.waitEnd(ts::Seconds(5), status)) << "still running 5 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_NE(xdotool({"getwindowname", window}).status, 0) << "the window is still there";
    EXPECT_EQ(terminal.settings().c_lflag, before.c_lflag);
}

// With the X server stopped, as a stalled remote display would be, the
// window cannot be closed: the signal still ends the program, by itself,
// within about a second, the window left to the server.
TEST_P(SignalWhileShown, EndsByTheSignalWhileTheServerDoesNotAnswer) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would write one
    pid_t pid = ts::spawn({zol3d, "0.05"}, display(), dir_ + "/out", dir_ + "/err");
    ASSERT_GT(pid, 0);
    const ts::Result search = xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)});
    ASSERT_FALSE(search.out.empty()) << "no window appeared: " << ts::readText(dir_ + "/err");
    ASSERT_EQ(kill(x_.pid(), SIGSTOP), 0);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, GetParam()), 0);
    int status = 0;
    const bool ended = ts::waitFor(pid, ts::Seconds(5), status);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    kill(x_.pid(), SIGCONT);
    if (!ended) ts::stop(pid);
    ASSERT_TRUE(ended) << "still running 5 s after the signal, with the server stopped";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    RecordProperty("secondsToEnd", std::to_string(took));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileShown, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& p) { return ts::signalName(p.param); });

}  // namespace

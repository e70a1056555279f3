// The standard descriptors of zol3d and zol3d-capture: each program starts
// with 0, 1 and 2 open (on /dev/null where they were closed), so that what
// it opens later (the X connection, frames.tsv) cannot take their place;
// a write to a closed pipe fails instead of killing zol3d; and zol3d's
// --help and --version that cannot be written end with status 1. zol3d runs
// with SDL's dummy video driver and the refused argument 0.3, so it goes
// straight to the exit sequence and writes ZOL.COM's note on standard
// output, then waits for a key that never comes, until the test ends it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/common/end_screen.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string zol3d = ZOL3D_WINDOW;
const std::string capture = ZOL3D_CAPTURE;

const ts::Environment headless{{"SDL_VIDEODRIVER=dummy"}, {"DISPLAY", "WAYLAND_DISPLAY"}};

std::string descriptorTarget(pid_t pid, int fd) {
    char path[64], target[PATH_MAX];
    std::snprintf(path, sizeof path, "/proc/%d/fd/%d", static_cast<int>(pid), fd);
    const ssize_t n = readlink(path, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

// Ends a zol3d that waits for its final key; true when SIGTERM ended it.
bool endWaiting(pid_t& pid) {
    if (kill(pid, SIGTERM) != 0) return false;
    int status = 0;
    const bool ended = ts::waitFor(pid, ts::Seconds(10), status);
    if (!ended) ts::stop(pid);
    return ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
}

class ClosedDescriptor : public testing::TestWithParam<int> {};

// With descriptor n closed at start, zol3d finds /dev/null there, and the
// note goes where standard output leads (nowhere, when it is the closed one).
TEST_P(ClosedDescriptor, IsOpenOnDevNull) {
    const int fd = GetParam();
    const std::string dir = ts::makeTempDir("stdfiles");
    const std::string out = dir + "/out", err = dir + "/err";
    pid_t pid = ts::spawn({zol3d, "0.3"}, headless, fd == 1 ? ts::closedOutput : out, fd == 2 ? ts::closedOutput : err,
                          fd == 0 ? ts::closedInput : -1);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ts::waitUntil([&] { return descriptorTarget(pid, fd) == "/dev/null"; }, ts::Seconds(20)))
        << descriptorTarget(pid, fd);
    if (fd != 1) {
        const std::string note = ts::EndScreen::expected().written("note", "\n");
        EXPECT_TRUE(ts::waitUntil([&] { return ts::readText(out) == note; }, ts::Seconds(20))) << ts::readText(out);
    }
    EXPECT_TRUE(endWaiting(pid));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptor, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& p) { return "fd" + std::to_string(p.param); });

// The capture tool with standard output closed: frames.tsv is its table
// alone, with no line of the summary in it.
TEST(ClosedDescriptorOfCapture, FramesTableGetsNothingElse) {
    const std::string dir = ts::makeTempDir("stdfiles");
    ts::writeText(dir + "/script", "2 key\n");
    pid_t pid = ts::spawn({capture, "--frames", "10", "--input", dir + "/script", "--out", dir + "/frames", "0.05"},
                          {}, ts::closedOutput, dir + "/err");
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_TRUE(ts::waitFor(pid, ts::Seconds(30), status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ts::readText(dir + "/err");
    const ts::Table table = ts::readTsv(dir + "/frames/frames.tsv");
    ASSERT_EQ(table.rows.size(), 10u) << ts::readText(dir + "/frames/frames.tsv");
    for (const auto& row : table.rows) EXPECT_EQ(row.size(), table.header.size());
    EXPECT_EQ(ts::readText(dir + "/frames/frames.tsv").find("ended"), std::string::npos);
}

// zol3d 0.3 | true: the note goes to a pipe nobody reads; the writes fail
// and the program goes on to its final key wait instead of dying of SIGPIPE.
TEST(BrokenPipe, NoteToAClosedPipeIsNoEnd) {
    const std::string dir = ts::makeTempDir("stdfiles");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    close(output[0]);  // the reader has gone
    pid_t pid = ts::spawn({zol3d, "0.3"}, headless, "", dir + "/err", -1, output[1]);
    close(output[1]);
    ASSERT_GT(pid, 0);
    // The note is written at once; a SIGPIPE would have ended it by now.
    int status = 0;
    EXPECT_FALSE(ts::waitFor(pid, ts::Seconds(2), status)) << "ended with status " << status;
    EXPECT_TRUE(endWaiting(pid));
    EXPECT_EQ(ts::readText(dir + "/err"), "");
}

}  // namespace

// zol3d's --help and --version onto a full device: the write fails, and
// that is status 1 with a message, not a silent 0 (zol3d-capture's are
// tested with its other outputs).
TEST(FullOutput, HelpAndVersionThatCannotBeWrittenEndWithStatus1) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const std::string dir = ts::makeTempDir("full");
        pid_t pid = ts::spawn({zol3d, option}, headless, "/dev/full", dir + "/err");
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_TRUE(ts::waitFor(pid, ts::Seconds(20), status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(ts::readText(dir + "/err").find("zol3d: cannot write to standard output: No space left on device"),
                  std::string::npos)
            << ts::readText(dir + "/err");
    }
}

// zol3d --record onto a full device: the session cannot be written, which
// it says with the reason before any window opens, and status 1.
TEST(FullOutput, ARecordingOntoAFullDeviceSaysWhyAndEndsWithStatus1) {
    const ts::Result r = ts::run({zol3d, "--record", "/dev/full", "0.3"}, headless, ts::Seconds(20));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zol3d: cannot write the session to /dev/full: No space left on device\n");
    EXPECT_EQ(r.out, "");
}

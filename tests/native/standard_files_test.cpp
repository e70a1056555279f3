// The standard descriptors of zol3d and zol3d-capture: each program starts
// with 0, 1 and 2 open (on /dev/null where they were closed), so that what
// it opens later cannot take their place; a write to a closed pipe fails
// instead of killing zol3d; and the interpreter that the exit sequence runs
// inherits those descriptors and every signal at its default action. A
// stand-in interpreter reports what it was given. zol3d runs with SDL's
// dummy video driver and the refused argument 0.3, so it goes straight to
// the exit sequence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string zol3d = ZOL3D_WINDOW;
const std::string capture = ZOL3D_CAPTURE;

// A stand-in interpreter: writes to the file ZOL_MARK names where its
// standard descriptors lead and its ignored and blocked signals, then says
// something on its standard output.
struct Interpreter {
    std::string dir, path, mark;
    Interpreter() : dir(ts::makeTempDir("stdfiles")), path(dir + "/interpreter.sh"), mark(dir + "/report") {
        ts::writeText(path,
                      "#!/bin/sh\n"
                      "a=$(readlink /proc/$$/fd/0) b=$(readlink /proc/$$/fd/1) c=$(readlink /proc/$$/fd/2)\n"
                      "printf 'fd0 %s\\nfd1 %s\\nfd2 %s\\n' \"$a\" \"$b\" \"$c\" > \"$ZOL_MARK\"\n"
                      // Read by the shell itself: a child such as grep would see
                      // the shell's status while it waits for that child, with
                      // its signals blocked for the wait.
                      "while IFS= read -r line; do case \"$line\" in SigIgn:*|SigBlk:*) printf '%s\\n' \"$line\";; esac;"
                      " done < /proc/$$/status >> \"$ZOL_MARK\"\n"
                      "echo 'the interpreter speaks'\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    ts::Environment environment() const {
        return {{"SDL_VIDEODRIVER=dummy", "COMSPEC=" + path, "ZOL_MARK=" + mark}, {"DISPLAY", "WAYLAND_DISPLAY"}};
    }
    std::string report() const { return ts::readText(mark); }
};

// The signals 1 to 31 of a signal set line of /proc/PID/status, e.g.
// "SigIgn:\t0000000000001000", in text; -1 when there is no such line.
// (The C library's own signals above them are its business: its
// posix_spawn leaves two of them ignored in the child.)
long long standardSignals(const std::string& status, const std::string& name) {
    const size_t at = status.find(name + ":\t");
    if (at == std::string::npos) return -1;
    const std::string digits = status.substr(at + name.size() + 2, 16);
    if (digits.size() != 16 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return -1;
    return static_cast<long long>(std::stoull(digits, nullptr, 16) & 0x7fffffff);
}

int runToEnd(pid_t pid) {
    int status = 0;
    if (!ts::waitFor(pid, ts::Seconds(30), status)) {
        ts::stop(pid);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ClosedDescriptor : public testing::TestWithParam<int> {};

// With descriptor n closed at start, the interpreter finds /dev/null there
// and the program ends normally.
TEST_P(ClosedDescriptor, IsOpenOnDevNullForTheInterpreter) {
    const int fd = GetParam();
    const Interpreter interpreter;
    const std::string out = interpreter.dir + "/out", err = interpreter.dir + "/err";
    const pid_t pid = ts::spawn({zol3d, "0.3"}, interpreter.environment(), fd == 1 ? ts::closedOutput : out,
                                fd == 2 ? ts::closedOutput : err, fd == 0 ? ts::closedInput : -1);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(runToEnd(pid), 0);
    const std::string report = interpreter.report();
    EXPECT_NE(report.find("fd" + std::to_string(fd) + " /dev/null\n"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptor, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& p) { return "fd" + std::to_string(p.param); });

// The capture tool with standard output closed: frames.tsv is its table
// alone, with no line of the interpreter's or of the summary in it.
TEST(ClosedDescriptorOfCapture, FramesTableGetsNothingElse) {
    const Interpreter interpreter;
    const std::string dir = interpreter.dir + "/frames";
    ts::writeText(interpreter.dir + "/script", "2 key\n");
    const pid_t pid = ts::spawn({capture, "--frames", "10", "--input", interpreter.dir + "/script", "--out", dir, "0.05"},
                                interpreter.environment(), ts::closedOutput, interpreter.dir + "/err");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(runToEnd(pid), 0) << ts::readText(interpreter.dir + "/err");
    EXPECT_NE(interpreter.report().find("fd1 /dev/null\n"), std::string::npos) << interpreter.report();
    const ts::Table table = ts::readTsv(dir + "/frames.tsv");
    ASSERT_EQ(table.rows.size(), 1u) << ts::readText(dir + "/frames.tsv");
    for (const auto& row : table.rows) EXPECT_EQ(row.size(), table.header.size());
    EXPECT_EQ(ts::readText(dir + "/frames.tsv").find("interpreter"), std::string::npos);
}

// printf k | zol3d 0.3 | true: the final key's echo goes to a pipe nobody
// reads; the write fails and the program ends with its own status.
TEST(BrokenPipe, EchoToAClosedPipeEndsWithStatusZero) {
    const Interpreter interpreter;
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(write(input[1], "k", 1), 1);
    close(input[1]);
    close(output[0]);  // the reader has gone
    const pid_t pid = ts::spawn({zol3d, "0.3"}, interpreter.environment(), "", interpreter.dir + "/err", input[0],
                                output[1]);
    close(input[0]);
    close(output[1]);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(runToEnd(pid), 0) << ts::readText(interpreter.dir + "/err");
}

// The interpreter starts with the signal dispositions and mask this test
// gave zol3d: nothing ignored or blocked that was not so already, SIGPIPE
// among them (zol3d's handler lets its writes fail), nor the signals that
// end zol3d.
TEST(Interpreter, InheritsDefaultSignalActions) {
    const Interpreter interpreter;
    const pid_t pid = ts::spawn({zol3d, "0.3"}, interpreter.environment(), "", "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(runToEnd(pid), 0);
    const std::string report = interpreter.report();
    const std::string ours = ts::readText("/proc/self/status");
    for (const char* set : {"SigIgn", "SigBlk"}) {
        EXPECT_NE(standardSignals(report, set), -1) << report;
        EXPECT_EQ(standardSignals(report, set), standardSignals(ours, set)) << set << "\n" << report;
    }
}

}  // namespace

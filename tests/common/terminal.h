// A pseudo-terminal of the test's own with one program on it, as a user's
// shell would run it in a terminal window: the program leads a session of
// its own whose controlling terminal this is, with standard input, output
// and error on it. The test types on the other side, reads what the
// program wrote and looks at the terminal's settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/process.h"

namespace testsupport {

// "SIGINT" for SIGINT, and so on.
inline std::string signalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : std::to_string(signal);
}

class Terminal {
public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name, sizeof name) != 0) {
            return;
        }
        // Kept open here (not as our controlling terminal) to read the
        // settings the program's side has.
        terminal_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal() {
        endProcess(pid_);
        if (terminal_ >= 0) close(terminal_);
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool ok() const { return terminal_ >= 0; }

    // Starts argv[0] (searched in PATH) on the terminal, with every signal
    // at its default action and no core file (SIGQUIT would write one).
    bool start(const std::vector<std::string>& argv, const Environment& env = {}) {
        std::vector<std::string> vars = environmentWith(env);
        std::vector<std::string> args = argv;
        const std::vector<char*> envp = pointersTo(vars);
        const std::vector<char*> argp = pointersTo(args);
        const int terminal = terminal_;
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            for (int fd = 0; fd <= 2; ++fd) dup2(terminal, fd);
            ioctl(0, TIOCSCTTY, 0);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execvpe(argp[0], argp.data(), envp.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    pid_t pid() const { return pid_; }

    // The terminal's settings now.
    termios settings() const {
        termios t{};
        tcgetattr(terminal_, &t);
        return t;
    }
    bool canonical() const { return (settings().c_lflag & ICANON) != 0; }

    void type(const std::string& text) {
        if (write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            failedTyping_ = true;
        }
    }
    bool failedTyping() const { return failedTyping_; }

    // All the program has written so far.
    const std::string& output() {
        char buffer[4096];
        ssize_t n;
        while ((n = read(master_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<size_t>(n));
        return output_;
    }

    // Waits until condition holds, reading the output meanwhile so that the
    // program never blocks on a full terminal.
    bool waitUntil(const std::function<bool()>& condition, Seconds limit) {
        return testsupport::waitUntil(
            [&] {
                output();
                return condition();
            },
            limit);
    }

    // Waits for the program to end; true and its wait status if it did.
    bool waitEnd(Seconds limit, int& status) {
        bool ended = false;
        waitUntil(
            [&] {
                const pid_t r = waitpid(pid_, &status, WNOHANG);
                ended = r == pid_;
                return r != 0;
            },
            limit);
        if (ended) pid_ = -1;
        return ended;
    }

private:
    int master_ = -1, terminal_ = -1;
    pid_t pid_ = -1;
    std::string output_;
    bool failedTyping_ = false;
};

}  // namespace testsupport

// A private Xvfb for the tests that show windows.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/common/process.h"

namespace testsupport {

// An Xvfb of our own. It picks a free display itself (-displayfd) and writes
// the number to our pipe once it accepts clients, so tests running side by
// side never share a server. Ended by its pid when this goes.
class Xvfb {
public:
    // `without`: an extension the server is to lack (-extension NAME).
    explicit Xvfb(const char* screen = "800x600x24", const char* without = nullptr) {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "pipe failed";
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            dup2(fds[1], 3);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            if (without)
                execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screen,
                       "-extension", without, static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screen,
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            error_ = "fork failed";
            return;
        }
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::string number;
        bool done = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            char c;
            ssize_t n;
            while ((n = read(fds[0], &c, 1)) == 1 && c != '\n') number += c;
            done = n == 1 || n == 0;  // the number is complete, or the server ended
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(fds[0]);
        if (!done || number.empty()) {
            endProcess(pid);
            error_ = "Xvfb did not come up";
            return;
        }
        pid_ = pid;
        display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) kill(pid_, SIGCONT);  // a stopped server would not take SIGTERM until then
        endProcess(pid_);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return pid_ > 0; }
    // The server's process, for a test that stops it (SIGSTOP) to play a
    // display that does not answer, and lets it go on again (SIGCONT).
    pid_t pid() const { return pid_; }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace testsupport

#include "native/host/process.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace native {

void ensureStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is fd: those below it are open.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            static const char message[] = "cannot open /dev/null in place of a closed standard descriptor\n";
            if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
                // nowhere to say it
            }
            _exit(1);
        }
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

int printOnStandardOutput(const char* program, const char* text) {
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(error));
    return 1;
}

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t holding = 0;
volatile sig_atomic_t held = 0;

// How long a held signal waits for the frame hook to close the window: it
// takes a frame, unless the display does not answer (a stopped X server, a
// stalled remote display), and then the process ends without it.
constexpr long heldForAtMostNanoseconds = 500'000'000;
timer_t heldTimer{};
bool heldTimerMade = false;

// Async-signal-safe: the signal's default action, and the signal again.
[[noreturn]] void endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: each of these ends the process
}

void onEndingSignal(int signal) {
    if (holding) {
        if (held == 0 && heldTimerMade) {
            const itimerspec once{{0, 0}, {0, heldForAtMostNanoseconds}};
            timer_settime(heldTimer, 0, &once, nullptr);  // async-signal-safe
        }
        held = signal;
        return;
    }
    endBySignal(signal);
}

// The hold's time is up: the held signal ends the process now.
void onHeldTooLong(int) {
    if (held != 0) endBySignal(held);
}

// Installs handler for signal unless the signal is ignored.
void install(int signal, void (*handler)(int)) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int s : endingSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void handleSignals() {
    for (const int s : endingSignals) install(s, onEndingSignal);
    signal(SIGPIPE, SIG_IGN);
    // The hold's timer signals SIGALRM, which nothing else of the program
    // uses.
    struct sigaction action {};
    action.sa_handler = onHeldTooLong;
    sigemptyset(&action.sa_mask);
    for (const int s : endingSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    heldTimerMade = timer_create(CLOCK_MONOTONIC, &event, &heldTimer) == 0;
}

void holdEndingSignals() { holding = 1; }

int heldEndingSignal() { return held; }

void releaseEndingSignals() {
    holding = 0;
    if (held != 0) endBySignal(held);
}

}  // namespace native

// Runs DOS programs in DOSBox under a private Xvfb server for the end-to-end
// tests: a free display, the shared configuration (scripts/dosbox.conf) with
// the session's own after it, HOME in a temporary folder, the window
// awaited, Ctrl+F5 screenshots, keys and mouse through xdotool. Only the
// processes started here are ended, by their pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/common/images.h"
#include "tests/common/process.h"
#include "tests/common/xvfb.h"

namespace dosbox {

using Clock = std::chrono::steady_clock;
using testsupport::Seconds;

// How long DOSBox may take from its start to the program's first picture:
// its start, its autoexec and the program's mode set take what a busy
// machine gives them, so the tests' own deadlines start from that picture.
inline constexpr Seconds toProgramLimit{180};

// The shared private Xvfb, with the first pointer motion spent (it can be
// lost right after the server starts) in the corner far from the window.
class Xvfb : public testsupport::Xvfb {
public:
    Xvfb();
};

class Session {
public:
    // A temporary folder that becomes drive C:, with captures/ and home/.
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& drive() const { return drive_; }
    std::string path(const std::string& name) const { return drive_ + "/" + name; }
    void copyIn(const std::string& from, const std::string& name);
    void writeFile(const std::string& name, const std::string& text);

    // Starts DOSBox with the autoexec "mount c <drive>", "c:", the lines and
    // "exit", and waits for its window. machine, when given, replaces the
    // shared configuration's machine type (svga_s3); config, when given, is
    // more of the session's configuration (sections and settings).
    bool start(const Xvfb& x, const std::vector<std::string>& autoexec, const std::string& machine = "",
               const std::string& config = "");
    bool running();
    // Waits for DOSBox to end by itself; false on timeout.
    bool waitExit(Seconds timeout);

    // Ctrl+F5, retried until a new file appears in the captures folder;
    // empty on failure.
    std::string screenshot();
    bool key(const std::string& keys);
    bool mouseMove(int windowX, int windowY);  // relative to the window
    bool mouseDown(int button);
    bool mouseUp(int button);
    bool windowSize(int& width, int& height);

    const std::string& error() const { return error_; }
    std::string log() const;

private:
    bool xdotool(std::vector<std::string> args, std::string* out = nullptr);
    bool focus();
    size_t captureCount() const;

    std::string root_, drive_, captures_, home_;
    std::string displayName_;
    pid_t pid_ = -1;
    std::string window_;
    std::string error_;
};

}  // namespace dosbox

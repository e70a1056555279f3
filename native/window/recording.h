// A session of the window as a capture script: what the mouse driver
// reported at each frame's keyboard poll (where it changed) and the keys
// that went into the keyboard buffer, each at the frame at whose poll (or,
// in the exit sequence's final key wait, at whose retrace) the program could
// first see it: the frame numbers zol3d-capture gives the same input, so
// that `zol3d-capture --input SCRIPT STEP` replays the session frame for
// frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace native {

// The comment that opens a recorded session (its text, without the comment
// character): the version, the window, the program's arguments (without its
// own name), and how to replay it.
std::string sessionHeader(std::string_view version, const std::vector<std::string>& arguments, int width,
                          int height, bool fullscreen);

class SessionRecorder {
public:
    // The comment that opens a script (its text, without the comment
    // character): the step and the window it ran in.
    explicit SessionRecorder(std::string_view header);
    ~SessionRecorder() { stop(); }
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // A keystroke (the BIOS's word) went into the keyboard buffer.
    void keyStored(uint16_t word) { pendingKeys_.push_back(word); }
    // The keyboard poll of frame `frame`, with the mouse driver's reading.
    void poll(int frame, int x, int y, uint16_t buttons);
    // A retrace of the final key wait, frame `frame`.
    void waitFrame(int frame);

    // Writes the session so far into a file at path (an existing one is
    // replaced, or with fresh one must not exist; a symlink is never
    // followed) and the rest as it comes, each frame's lines flushed at
    // once, so that a session ended by a signal keeps what it recorded.
    // False, with the reason, when it cannot.
    bool start(const std::string& path, std::string& error, bool fresh = false);
    // Closes the file with a last comment (the frame reached); false when a
    // write failed on the way.
    bool stop();
    bool recording() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

    // The script's lines so far, the header first.
    std::vector<std::string> lines() const;

private:
    void add(const std::string& line);
    void keysAt(int frame);

    std::string header_;
    std::vector<std::string> body_;
    std::vector<uint16_t> pendingKeys_;
    bool haveMouse_ = false;
    int x_ = 0, y_ = 0;
    uint16_t buttons_ = 0;
    int lastFrame_ = 0;
    std::FILE* file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

}  // namespace native

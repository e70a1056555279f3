// A session of the window as a capture script: what the mouse driver
// reported at each frame's keyboard poll (where it changed) and the keys
// that went into the keyboard buffer, each at the frame at whose poll (or,
// in the exit sequence's final key wait, at whose retrace) the program could
// first see it: the frame numbers zol3d-capture gives the same input, so
// that `zol3d-capture --input SCRIPT STEP` replays the session frame for
// frame. Of the keys in the buffer at the poll that ends the logo, those
// after the one it saw are emptied by the exit sequence unread: they are
// comments, so that the keys of that frame after the one that ended the
// logo are those of the final wait's first retrace, as zol3d-capture types
// them (frame_numbering.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace native {

// The comment that opens a recorded session (its text, without the comment
// character): the version, the window, the program's arguments (without its
// own name), and how to replay it.
std::string sessionHeader(std::string_view version, const std::vector<std::string>& arguments, int width,
                          int height, bool fullscreen);

// A recording's file: lines taken as they come and written whole at each
// frame's end, so that the file always ends with a whole frame.
class RecordingFile {
public:
    ~RecordingFile() { close(); }
    // A file at path made new (fresh: one must not exist; else an existing
    // one is replaced); a symlink is never followed. False, with the reason.
    bool open(const std::string& path, bool fresh, std::string& error);
    bool isOpen() const { return fd_ >= 0; }
    void add(std::string_view line);
    // What was added, written; when a write fails, the file is cut back to
    // the end of the last whole write and closed: false, with failure().
    bool write();
    // The write of what was added, then the file closed: false, with
    // failure(), when either failed.
    bool finish();
    // A file that could not begin: closed, and removed when it was made here.
    void abandon();
    const std::string& failure() const { return failure_; }

private:
    void fail(int error);
    void close();

    int fd_ = -1;
    bool made_ = false;   // made by open, not an existing file replaced
    std::string path_;
    std::string pending_;  // added, not written yet
    uint64_t whole_ = 0;   // bytes written up to the last whole write
    std::string failure_;
};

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
    // False when the recording could not write the frame's lines: it has
    // stopped, failure() says why and recordedUpTo() to which frame its
    // file holds the session.
    bool poll(int frame, int x, int y, uint16_t buttons);
    // The exit sequence has emptied the keyboard buffer and begins its final
    // key wait.
    void finalWait();
    // A retrace of the final key wait, frame `frame`; false as poll.
    bool waitFrame(int frame);

    // Writes the session so far into a file at path (an existing one is
    // replaced, or with fresh one must not exist; a symlink is never
    // followed) and the rest as it comes, each frame's lines written at
    // once, so that a session ended by a signal keeps what it recorded.
    // False, with the reason, when it cannot: then nothing is recording and
    // a file made here is removed.
    bool start(const std::string& path, std::string& error, bool fresh = false);
    // Closes the file with a last comment (the frame reached); false, with
    // failure(), when that could not be written.
    bool stop();
    bool recording() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }
    const std::string& failure() const { return file_.failure(); }
    int recordedUpTo() const { return writtenFrame_; }

    // The script's lines so far, the header first.
    std::vector<std::string> lines() const;

private:
    void add(const std::string& line);
    void keysAt(int frame);
    void keysAtPoll(int frame);
    void keysEmptied(int frame, size_t from);
    bool endFrame(int frame);

    std::string header_;
    std::vector<std::string> body_;
    std::vector<uint16_t> pendingKeys_;
    bool haveMouse_ = false;
    int x_ = 0, y_ = 0;
    uint16_t buttons_ = 0;
    int lastFrame_ = 0;
    RecordingFile file_;
    std::string path_;
    int writtenFrame_ = 0;  // the last frame whose lines are in the file
};

}  // namespace native

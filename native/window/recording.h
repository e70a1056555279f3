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
//
// What it keeps of the session for a recording started late is bounded:
// the script's text up to a limit, and beyond it the logo's path to its
// state (LogoPath), from which the recording's frames before its start are
// written (docs/window.md, "The recording").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/probe.h"

namespace native {

// The comment that opens a recorded session (its text, without the comment
// character): the version, the window, the program's arguments (without its
// own name), and how to replay it.
std::string sessionHeader(std::string_view version, const std::vector<std::string>& arguments, int width, int height,
                          bool fullscreen);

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
    bool made_ = false;  // made by open, not an existing file replaced
    std::string path_;
    std::string pending_;  // added, not written yet
    uint64_t whole_ = 0;   // bytes written up to the last whole write
    std::string failure_;
};

// The logo's state at a keyboard poll, before that frame turns and zooms
// it: what the program has made of the mouse so far.
struct LogoState {
    float step = 0;             // the rotation step
    double angle[2] = {};       // angles[0], turned by horizontal moves, and angles[2], by vertical ones
    int16_t reference[2] = {};  // where the mouse was at the last turn: horizontal, vertical
    int16_t viewDistance = 0;
};
inline LogoState logoStateOf(const ProgramState& p) {
    return {p.rotationStep, {p.angles[0], p.angles[2]}, {p.horizontalReference, p.verticalReference}, p.viewDistance};
}

// The moves that bring the logo from its start to its state now, in a
// bounded form, for a recording started late whose session's own input is
// no longer kept. Each angle is a walk of steps of the rotation step, one
// each frame the mouse moved along its axis; a step that takes the angle
// back to the value it had before the step under it closes a loop, and
// both go: what is kept is the walk without its loops, which ends at the
// same angle, bit for bit. Its steps are runs of one direction, counted,
// each step of a run adding the step exactly (a step that rounds is a run
// of its own). A walk to and fro, or on in one direction, is a run or two;
// a new run comes only where a step rounds, a few times in a session.
// The zoom is a count of whole zoom steps from where it began.
class LogoPath {
public:
    explicit LogoPath(size_t maxRuns) : maxRuns_(maxRuns) {}
    // The state at each poll, the first at frame 1.
    void observe(const LogoState& state);
    size_t runs() const { return axes_[0].runs.size() + axes_[1].runs.size(); }
    // Why the path cannot bring the logo where it is (empty when it can).
    const std::string& broken() const { return broken_; }
    // The mouse lines of frames 1 to `frames` that bring the logo from its
    // start to the state last observed, its mouse position at the last
    // turn included, through `line`; false, with why, when they cannot
    // (more frames than that, a walk the mouse's range cannot make).
    bool replay(int frames, const std::function<void(const std::string&)>& line, std::string& why) const;

    // A run of steps in one direction of the mouse (+1: right or down).
    struct Run {
        int dir;
        bool exact;  // each step added the step exactly: the one before it is the value less a step
        uint32_t count;
        double from, to;  // the angle before the run's first step and after its last
    };
    // A step in direction dir from `at` and the step back return to `at`:
    // seen, where the walk lost a loop.
    struct Loop {
        int dir = 0;
        double at = 0;
    };
    // A step in direction dir from `at` changed nothing: seen.
    struct Still {
        bool seen = false;
        double at = 0;
    };
    struct Axis {
        std::vector<Run> runs;
        Loop loop;
        Still still[2];  // left (up), right (down)
    };

private:
    bool step(int axis, int dir, double before, double after);
    void breaks(const std::string& why);

    size_t maxRuns_;
    bool started_ = false;
    LogoState start_, last_;
    Axis axes_[2];
    int zoomUnit_ = 0;  // the zoom step, once seen
    std::string broken_;
};

// What a recorder keeps of a session, at most: its script's text from its
// start up to keptBytes, and the logo's path in runs (LogoPath).
struct RecorderLimits {
    size_t keptBytes = size_t{1} << 20;  // some 50,000 lines, 12 minutes of the pointer always moving
    size_t runs = 4096;
};

class SessionRecorder {
public:
    // The comment that opens a script (its text, without the comment
    // character): the step and the window it ran in.
    explicit SessionRecorder(std::string_view header, RecorderLimits limits = {});
    ~SessionRecorder() { stop(); }
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // A keystroke (the BIOS's word) went into the keyboard buffer.
    void keyStored(uint16_t word) { pendingKeys_.push_back(word); }
    // The keyboard poll of frame `frame`, with the mouse driver's reading
    // and the logo's state. False when the recording could not write the
    // frame's lines: it has stopped, failure() says why and recordedUpTo()
    // to which frame its file holds the session.
    bool poll(int frame, int x, int y, uint16_t buttons, const LogoState& logo);
    // The exit sequence has emptied the keyboard buffer and begins its final
    // key wait.
    void finalWait();
    // A retrace of the final key wait, frame `frame`; false as poll.
    bool waitFrame(int frame);

    // Writes the session so far into a file at path (an existing one is
    // replaced, or with fresh one must not exist; a symlink is never
    // followed) and the rest as it comes, each frame's lines written at
    // once, so that a session ended by a signal keeps what it recorded.
    // The session so far is its own input while the recorder keeps it
    // whole; beyond that, the logo's path to its state at the last poll,
    // then the session's own input (sessionSoFar). False, with the reason,
    // when it cannot: then nothing is recording and a file made here is
    // removed.
    bool start(const std::string& path, std::string& error, bool fresh = false);
    // Closes the file with a last comment (the frame reached); false, with
    // failure(), when that could not be written.
    bool stop();
    bool recording() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }
    const std::string& failure() const { return file_.failure(); }
    int recordedUpTo() const { return writtenFrame_; }

    // The script a start would write now, through `line`, a line at a time;
    // false, with why, when it cannot be made.
    bool sessionSoFar(const std::function<void(const std::string&)>& line, std::string& why) const;
    // What is kept: the bytes of the session's script, and whether they are
    // all of it from its start; the runs of the logo's path.
    size_t keptBytes() const { return kept_.size() + sinceEnd_.size(); }
    bool keepsWholeSession() const { return keptWhole_; }
    size_t keptRuns() const { return logo_.runs(); }

private:
    void add(const std::string& line);
    void keysAt(int frame);
    void keysAtPoll(int frame);
    void keysEmptied(int frame, size_t from);
    bool endFrame(int frame);

    RecorderLimits limits_;
    std::string header_;
    std::string kept_;  // the script's lines from the start, while keptWhole_
    bool keptWhole_ = true;
    std::string sinceEnd_;  // the lines from the poll that ended the logo on
    int logoEnded_ = 0;     // that poll's frame
    LogoPath logo_;
    std::vector<uint16_t> pendingKeys_;
    bool haveMouse_ = false;
    int x_ = 0, y_ = 0;
    uint16_t buttons_ = 0;
    int lastFrame_ = 0;
    int lastPoll_ = 0;
    RecordingFile file_;
    std::string path_;
    int writtenFrame_ = 0;  // the last frame whose lines are in the file
};

}  // namespace native

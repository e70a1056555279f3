#include "native/window/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>

#include "native/script/script_writer.h"
#include "native/script/words.h"
#include "platform/emu/bios_keyboard.h"
#include "platform/emu/mouse_driver.h"

namespace native {

std::string sessionHeader(std::string_view version, const std::vector<std::string>& arguments, int width, int height,
                          bool fullscreen) {
    // The arguments quoted for a shell, whole: on one line, with nothing in
    // them that the script's reader could take for a command or a line's end.
    std::string words;
    for (const std::string& a : arguments) words += " " + shellWord(a);
    return "zol3d " + std::string(version) + ", a window of " + std::to_string(width) + " x " + std::to_string(height) +
           (fullscreen ? " (full screen)" : "") + "; zol3d-capture --input THIS --frames N --out DIR --" + words +
           " replays it (N: the last frame; after --, the program's arguments as a shell reads them)";
}

bool RecordingFile::open(const std::string& path, bool fresh, std::string& error) {
    close();
    failure_.clear();
    constexpr int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    made_ = fd >= 0;
    // Replaced: truncated only once it is known not to be a symlink.
    if (fd < 0 && errno == EEXIST && !fresh) fd = ::open(path.c_str(), flags | O_TRUNC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    path_ = path;
    whole_ = 0;
    return true;
}

void RecordingFile::add(std::string_view line) {
    if (fd_ < 0) return;
    pending_.append(line);
    pending_.push_back('\n');
    // A frame's lines are a few; what a start writes may be many.
    if (pending_.size() >= 65536) write();
}

void RecordingFile::fail(int error) {
    failure_ = std::strerror(error);
    // A frame half written would read as a wrong command (a number cut
    // short): the file ends where the last whole write did.
    if (ftruncate(fd_, static_cast<off_t>(whole_)) != 0) {}  // a device or a pipe keeps what it took
    close();
}

bool RecordingFile::write() {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    whole_ += done;
    pending_.clear();
    return true;
}

bool RecordingFile::finish() {
    if (fd_ < 0) return false;
    if (!write()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        failure_ = std::strerror(errno);
        return false;
    }
    return true;
}

void RecordingFile::abandon() {
    close();
    if (made_) ::unlink(path_.c_str());
    made_ = false;
}

void RecordingFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

namespace {

bool same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// True when `after` is before + add exactly, with nothing rounded: then a
// step back from `after` gives `before` again, whatever the precision the
// program adds in.
bool addsExactly(double before, double add, double after) {
    const double sum = before + add;
    if (!std::isfinite(sum) || !same(sum, after)) return false;
    const double b = sum - before, a = sum - b;  // Knuth's two-sum: what the sum lost
    return (before - a) + (add - b) == 0;
}

// The axes as the program turns by them (driver.cpp, turnAndZoom): the
// mouse driver's range on each (mouse_driver.h; in mode 13h even columns
// only), and whether a move right or down adds the step to its angle.
struct AxisRule {
    int unit, last;  // positions 0, unit, ..., last
    int adds;        // +1: a move right (down) adds the step; -1: subtracts it
};
constexpr AxisRule axisRules[2] = {{2, emu::mouse::rangeX - 2, +1}, {1, emu::mouse::rangeY - 1, -1}};

// The positions of one axis's mouse, one a step, that walk its angle along
// the runs from the start's position to `end`: a step a position on; at a
// run's end before a run the other way, to the range's edge, so that the
// next has room. Where a run reaches the edge with steps to go, the last
// step is taken back and again (exact steps: the angle is as before), which
// puts the mouse back at the other edge. Where the walk ends elsewhere than
// at `end`, a step and the step back (known to return: exact, or seen) take
// it there.
class AxisWalk {
public:
    AxisWalk(const LogoPath::Axis& axis, const AxisRule& rule, double step, int start, int end, double angle)
        : runs_(axis.runs),
          loop_(axis.loop),
          still_{axis.still[0], axis.still[1]},
          rule_(rule),
          step_(step),
          pos_(start),
          end_(end),
          angle_(angle) {}

    // The next position, or none at the walk's end (or when it cannot go
    // on: failed()).
    std::optional<int> next() {
        if (!queued_.empty()) {
            pos_ = queued_.front();
            queued_.pop_front();
            return pos_;
        }
        if (failed_) return std::nullopt;
        if (r_ == runs_.size()) {
            if (ended_) return std::nullopt;
            ended_ = true;
            if (pos_ != end_ && !toTheEnd()) failed_ = true;
            return next();
        }
        const LogoPath::Run& run = runs_[r_];
        const int d = run.dir, edge = d > 0 ? rule_.last : 0;
        if (pos_ == edge) {
            if (lastExact_ != d) {
                failed_ = true;
                return std::nullopt;
            }
            queued_ = {d > 0 ? 0 : rule_.last, d > 0 ? rule_.unit : rule_.last - rule_.unit};
            return next();
        }
        const bool lastOfRun = done_ + 1 == run.count, lastStep = lastOfRun && r_ + 1 == runs_.size();
        const bool turnsNext = lastOfRun && !lastStep && runs_[r_ + 1].dir != d;
        int to = pos_ + d * rule_.unit;
        if (lastStep && (end_ - pos_) * d > 0) to = end_;
        else if (turnsNext) to = edge;
        pos_ = to;
        lastExact_ = run.exact ? d : 0;
        if (++done_ == run.count) {
            ++r_;
            done_ = 0;
        }
        return pos_;
    }
    bool failed() const { return failed_; }

private:
    // A step in direction d from the angle the walk ends at changes nothing.
    bool still(int d) const {
        const LogoPath::Still& s = still_[d > 0];
        return s.seen && same(s.at, angle_);
    }
    // A step in direction d from the angle the walk ends at, and back,
    // leaves it as it is.
    bool returns(int d) const {
        const double add = d * rule_.adds * step_;
        return addsExactly(angle_, add, angle_ + add) || (loop_.dir == d && same(loop_.at, angle_)) ||
               (still(d) && still(-d));
    }

    // Steps that end at end_ and leave the angle as it is: one that changes
    // nothing, or steps there and back.
    bool toTheEnd() {
        const int last = rule_.last, middle = last / 2 / rule_.unit * rule_.unit;
        const bool up = returns(+1), down = returns(-1);
        if (still(end_ > pos_ ? +1 : -1)) queued_ = {end_};
        else if (up && pos_ < last && end_ < last) queued_ = {last, end_};
        else if (down && pos_ > 0 && end_ > 0) queued_ = {0, end_};
        else if (up && down && pos_ < last) queued_ = {last, middle, 0, end_};
        else if (up && down && pos_ > 0) queued_ = {0, middle, last, end_};
        else return false;
        return true;
    }

    const std::vector<LogoPath::Run>& runs_;
    LogoPath::Loop loop_;
    LogoPath::Still still_[2];
    AxisRule rule_;
    double step_;
    int pos_, end_;
    double angle_;  // where the walk ends
    size_t r_ = 0;
    uint32_t done_ = 0;  // steps of runs_[r_] taken
    int lastExact_ = 0;  // the direction of the last step when it was exact
    std::deque<int> queued_;
    bool ended_ = false, failed_ = false;
};

}  // namespace

void LogoPath::breaks(const std::string& why) {
    if (broken_.empty()) broken_ = why;
    for (Axis& a : axes_) a = Axis{};
}

// A step in direction dir along the axis took its angle from before to
// after: the loop it closes taken out, or the walk one step longer.
bool LogoPath::step(int axis, int dir, double before, double after) {
    Axis& a = axes_[axis];
    if (same(before, after)) {  // a step that changes nothing: as none
        a.still[dir > 0] = Still{true, before};
        return true;
    }
    const double add = dir * axisRules[axis].adds * static_cast<double>(last_.step);
    if (!a.runs.empty()) {
        Run& top = a.runs.back();
        // What the angle was before the walk's last step.
        const double under =
            top.count == 1 ? top.from : top.to - top.dir * axisRules[axis].adds * static_cast<double>(last_.step);
        if (dir == -top.dir && same(after, under)) {
            a.loop = Loop{top.dir, after};
            if (--top.count == 0) a.runs.pop_back();
            else top.to = under;
            return true;
        }
    }
    const bool exact = addsExactly(before, add, after);
    if (exact && !a.runs.empty() && a.runs.back().exact && a.runs.back().dir == dir &&
        a.runs.back().count < UINT32_MAX) {
        ++a.runs.back().count;
        a.runs.back().to = after;
        return true;
    }
    a.runs.push_back(Run{dir, exact, 1, before, after});
    return runs() <= maxRuns_;
}

void LogoPath::observe(const LogoState& state) {
    if (!started_) {
        start_ = last_ = state;
        started_ = true;
        return;
    }
    if (broken_.empty()) {
        if (!same(state.step, last_.step)) breaks("the rotation step changed");
        for (int axis = 0; axis < 2 && broken_.empty(); ++axis) {
            const int moved =
                (state.reference[axis] > last_.reference[axis]) - (state.reference[axis] < last_.reference[axis]);
            if (moved == 0 && !same(state.angle[axis], last_.angle[axis])) breaks("an angle turned with no move");
            else if (moved != 0 && !step(axis, moved, last_.angle[axis], state.angle[axis]))
                breaks("the walk of the angles has more than " + std::to_string(maxRuns_) + " runs");
        }
        if (const int zoomed = std::abs(state.viewDistance - last_.viewDistance); zoomed != 0 && broken_.empty()) {
            if (zoomUnit_ == 0) zoomUnit_ = zoomed;
            if (zoomed != zoomUnit_) breaks("the zoom moved by " + std::to_string(zoomed));
        }
    }
    last_ = state;
}

bool LogoPath::replay(int frames, const std::function<void(const std::string&)>& line, std::string& why) const {
    if (!broken_.empty()) {
        why = broken_;
        return false;
    }
    if (!started_) return true;
    const int zoomed = last_.viewDistance - start_.viewDistance;
    const int zoomFrames = zoomUnit_ == 0 ? 0 : std::abs(zoomed) / zoomUnit_;
    if (zoomUnit_ != 0 && zoomed % zoomUnit_ != 0) {
        why = "the zoom is not a whole number of steps from where it began";
        return false;
    }
    const uint16_t zoomButton = zoomed > 0 ? 1 : 2;  // left nearer, right away
    auto walk = [&](int axis) {
        return AxisWalk(axes_[axis], axisRules[axis], static_cast<double>(last_.step), start_.reference[axis],
                        last_.reference[axis], last_.angle[axis]);
    };
    // How many frames the walks take: none of them more than there are.
    int needed = zoomFrames;
    for (int axis = 0; axis < 2; ++axis) {
        AxisWalk w = walk(axis);
        int steps = 0;
        while (w.next() && steps <= frames) ++steps;
        if (w.failed()) {
            why = "the mouse's range cannot walk the logo's " + std::string(axis == 0 ? "horizontal" : "vertical") +
                  " turns";
            return false;
        }
        needed = std::max(needed, steps);
    }
    if (needed > frames) {
        why = "bringing the logo to its state takes " + std::to_string(needed) + " frames, more than the " +
              std::to_string(frames) + " before this one";
        return false;
    }
    AxisWalk walks[2] = {walk(0), walk(1)};
    int x = start_.reference[0], y = start_.reference[1];
    uint16_t buttons = 0;
    for (int frame = 1; frame <= needed + 1 && frame <= frames; ++frame) {
        const int before[3] = {x, y, buttons};
        if (const std::optional<int> to = walks[0].next()) x = *to;
        if (const std::optional<int> to = walks[1].next()) y = *to;
        buttons = frame <= zoomFrames ? zoomButton : 0;
        if (frame == 1 || before[0] != x || before[1] != y || before[2] != buttons)
            line(mouseLine(frame, x, y, buttons));
    }
    return true;
}

SessionRecorder::SessionRecorder(std::string_view header, RecorderLimits limits)
    : limits_(limits), header_(commentLine(header)), logo_(limits.runs) {}

void SessionRecorder::add(const std::string& line) {
    file_.add(line);
    if (logoEnded_ != 0) (sinceEnd_ += line) += '\n';
    if (!keptWhole_) return;
    (kept_ += line) += '\n';
    if (kept_.size() > limits_.keptBytes) {
        // Beyond what is kept: the logo's path takes its place.
        keptWhole_ = false;
        std::string().swap(kept_);
    }
}
void SessionRecorder::keysAt(int frame) {
    for (const uint16_t word : pendingKeys_) add(keyLine(frame, word));
    pendingKeys_.clear();
}

// Keys that the exit sequence emptied from the buffer before its wait: no
// program read them, and a replay must not type them where the wait would
// see them (frame_numbering.h). Kept as comments.
void SessionRecorder::keysEmptied(int frame, size_t from) {
    for (size_t i = from; i < pendingKeys_.size(); ++i)
        add(commentLine(keyLine(frame, pendingKeys_[i]) + ": emptied from the buffer by the exit sequence, unread"));
    pendingKeys_.clear();
}

// The keys stored since the last poll: the logo's poll reports the first
// that is not the enhanced keyboard's (it takes those out unreported), and
// ends there; the keys after it are emptied from the buffer unread.
void SessionRecorder::keysAtPoll(int frame) {
    if (std::any_of(pendingKeys_.begin(), pendingKeys_.end(),
                    [](uint16_t w) { return !emu::keyboard::enhancedOnly(w); }))
        logoEnded_ = frame;
    for (size_t i = 0; i < pendingKeys_.size(); ++i) {
        add(keyLine(frame, pendingKeys_[i]));
        if (!emu::keyboard::enhancedOnly(pendingKeys_[i])) {
            keysEmptied(frame, i + 1);
            return;
        }
    }
    pendingKeys_.clear();
}

// The frame's lines into the file, if one is recording.
bool SessionRecorder::endFrame(int frame) {
    if (!file_.isOpen()) return true;
    if (!file_.write()) return false;
    writtenFrame_ = frame;
    return true;
}

bool SessionRecorder::poll(int frame, int x, int y, uint16_t buttons, const LogoState& logo) {
    lastFrame_ = lastPoll_ = frame;
    logo_.observe(logo);
    keysAtPoll(frame);
    if (!haveMouse_ || x != x_ || y != y_ || buttons != buttons_) {
        add(mouseLine(frame, x, y, buttons));
        haveMouse_ = true;
        x_ = x;
        y_ = y;
        buttons_ = buttons;
    }
    return endFrame(frame);
}

void SessionRecorder::finalWait() { keysEmptied(lastFrame_, 0); }

bool SessionRecorder::waitFrame(int frame) {
    lastFrame_ = frame;
    keysAt(frame);
    return endFrame(frame);
}

bool SessionRecorder::sessionSoFar(const std::function<void(const std::string&)>& line, std::string& why) const {
    line(header_);
    auto lines = [&](const std::string& text) {
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            line(text.substr(at, end - at));
            at = end + 1;
        }
    };
    if (keptWhole_) {
        lines(kept_);
        return true;
    }
    // The session before the last poll, as the logo's path to its state
    // there; then that poll's reading and what came after the logo's end.
    line(commentLine("frames 1 to " + std::to_string(lastPoll_ - 1) +
                     " are not this session's own input, which was longer than zol3d keeps (" +
                     std::to_string(limits_.keptBytes >> 10) +
                     " KiB): they bring the logo to the state it had at "
                     "frame " +
                     std::to_string(lastPoll_) +
                     " (its angles, its distance and the mouse position it turns from), by which the session goes on "
                     "from there frame for frame"));
    if (!logo_.replay(lastPoll_ - 1, line, why)) {
        why = "the session before frame " + std::to_string(lastPoll_) + " is no longer kept, and " + why;
        return false;
    }
    if (logoEnded_ != lastPoll_) line(mouseLine(lastPoll_, x_, y_, buttons_));
    lines(sinceEnd_);
    return true;
}

bool SessionRecorder::start(const std::string& path, std::string& error, bool fresh) {
    if (recording()) stop();
    if (!file_.open(path, fresh, error)) return false;
    path_ = path;
    std::string why;
    const bool made = sessionSoFar([&](const std::string& line) { file_.add(line); }, why);
    if (!made || !file_.write()) {
        error = made ? file_.failure() : why;
        file_.abandon();
        return false;
    }
    writtenFrame_ = lastFrame_;
    return true;
}

bool SessionRecorder::stop() {
    if (!file_.isOpen()) return true;
    file_.add(commentLine("up to frame " + std::to_string(lastFrame_)));
    return file_.finish();
}

}  // namespace native

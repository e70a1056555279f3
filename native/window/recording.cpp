#include "native/window/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "native/script/script_writer.h"
#include "native/script/words.h"
#include "platform/emu/bios_keyboard.h"

namespace native {

std::string sessionHeader(std::string_view version, const std::vector<std::string>& arguments, int width,
                          int height, bool fullscreen) {
    // The arguments quoted for a shell, whole: on one line, with nothing in
    // them that the script's reader could take for a command or a line's end.
    std::string words;
    for (const std::string& a : arguments) words += " " + shellWord(a);
    return "zol3d " + std::string(version) + ", a window of " + std::to_string(width) + " x " +
           std::to_string(height) + (fullscreen ? " (full screen)" : "") +
           "; zol3d-capture --input THIS --frames N --out DIR --" + words +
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

SessionRecorder::SessionRecorder(std::string_view header) : header_(commentLine(header)) {}

void SessionRecorder::add(const std::string& line) {
    body_.push_back(line);
    file_.add(line);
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

bool SessionRecorder::poll(int frame, int x, int y, uint16_t buttons) {
    lastFrame_ = frame;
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

std::vector<std::string> SessionRecorder::lines() const {
    std::vector<std::string> all{header_};
    all.insert(all.end(), body_.begin(), body_.end());
    return all;
}

bool SessionRecorder::start(const std::string& path, std::string& error, bool fresh) {
    if (recording()) stop();
    if (!file_.open(path, fresh, error)) return false;
    path_ = path;
    for (const std::string& line : lines()) file_.add(line);
    if (!file_.write()) {
        error = file_.failure();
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

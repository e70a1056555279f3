#include "native/window/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "native/script/script_writer.h"
#include "native/script/words.h"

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

SessionRecorder::SessionRecorder(std::string_view header) : header_(commentLine(header)) {}

void SessionRecorder::add(const std::string& line) {
    body_.push_back(line);
    if (file_ && std::fprintf(file_, "%s\n", line.c_str()) < 0) failed_ = true;
}

void SessionRecorder::keysAt(int frame) {
    for (const uint16_t word : pendingKeys_) add(keyLine(frame, word));
    pendingKeys_.clear();
}

void SessionRecorder::poll(int frame, int x, int y, uint16_t buttons) {
    lastFrame_ = frame;
    keysAt(frame);
    if (!haveMouse_ || x != x_ || y != y_ || buttons != buttons_) {
        add(mouseLine(frame, x, y, buttons));
        haveMouse_ = true;
        x_ = x;
        y_ = y;
        buttons_ = buttons;
    }
    if (file_ && std::fflush(file_) != 0) failed_ = true;
}

void SessionRecorder::waitFrame(int frame) {
    lastFrame_ = frame;
    keysAt(frame);
    if (file_ && std::fflush(file_) != 0) failed_ = true;
}

std::vector<std::string> SessionRecorder::lines() const {
    std::vector<std::string> all{header_};
    all.insert(all.end(), body_.begin(), body_.end());
    return all;
}

bool SessionRecorder::start(const std::string& path, std::string& error, bool fresh) {
    if (file_) stop();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (fresh ? O_EXCL : O_TRUNC), 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    file_ = fdopen(fd, "w");
    if (!file_) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    path_ = path;
    failed_ = false;
    for (const std::string& line : lines())
        if (std::fprintf(file_, "%s\n", line.c_str()) < 0) failed_ = true;
    if (std::fflush(file_) != 0) failed_ = true;
    return !failed_;
}

bool SessionRecorder::stop() {
    if (!file_) return true;
    std::fprintf(file_, "%s\n", commentLine("up to frame " + std::to_string(lastFrame_)).c_str());
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_) && !failed_;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

}  // namespace native

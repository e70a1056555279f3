#include "native/window/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/probe.h"

namespace native {

namespace {

// Whether there is a file (or a link) of that name: 1 there is, 0 there is
// none; -1, with errno, when lstat cannot tell (EACCES in a folder without
// search permission), which is no reason to take the name as in use.
int present(const std::string& name) {
    struct stat info {};
    if (lstat(name.c_str(), &info) == 0) return 1;
    return errno == ENOENT ? 0 : -1;
}

// A picture into a file made new at `name`; false, with errno, when it
// cannot be, and then nothing of it is left: the file, made and not
// written whole (a full disk, a file size limit), is removed again.
template <typename Write>
bool writeNew(const std::string& name, Write write) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::FILE* file = fdopen(fd, "wb");
    bool written = file && write(file);
    if (file) written = std::fclose(file) == 0 && written;
    else ::close(fd);
    if (!written) {
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
    }
    return written;
}

void reportCannotWrite(const std::string& name) {
    std::fprintf(stderr, "zol3d: cannot write the picture of the screen to %s: %s\n", name.c_str(),
                 std::strerror(errno));
}

void reportNoName(const std::string& why) {
    std::fprintf(stderr, "zol3d: cannot write the picture of the screen: %s\n", why.c_str());
}

// "zol3d-0003.png: frame 12, 320 x 200 (angles A B C, viewDistance 500)"
std::string shotLine(const std::string& name, const emu::Picture& picture, int frame) {
    const ProgramState program = readProgramState();
    char line[256];
    std::snprintf(line, sizeof line, "%s: frame %d, %d x %d (angles %.17g %.17g %.17g, viewDistance %d)", name.c_str(),
                  frame, picture.width, picture.height, program.angles[0], program.angles[1], program.angles[2],
                  int{program.viewDistance});
    return line;
}

}  // namespace

std::string nextFreeName(const char* extension, std::string& error, const char* beside) {
    for (int n = 1; n < 10000; ++n) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "zol3d-%04d", n);
        const std::string name = std::string(stem) + "." + extension;
        int there = present(name);
        if (there == 0 && beside) there = present(stem + std::string(beside));
        if (there < 0) {
            error = std::strerror(errno);
            return "";
        }
        if (there == 0) return name;
    }
    error = std::string("no free zol3d-NNNN.") + extension + " name";
    return "";
}

void writeScreenshots(const emu::Picture& picture, const emu::RgbImage* inside, const char* form, int frame,
                      int lines) {
    std::string why;
    const std::string name = nextFreeName("png", why, inside ? "-inside.png" : nullptr);
    if (name.empty()) {
        reportNoName(why);
        return;
    }
    if (!writeNew(name, [&](std::FILE* f) { return emu::writePng(picture, f); })) {
        reportCannotWrite(name);
        return;
    }
    std::string line = shotLine(name, picture, frame);
    if (lines >= 0) line += ", paused after " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
    if (inside) {
        const std::string insideName = name.substr(0, name.size() - 4) + "-inside.png";
        if (!writeNew(insideName, [&](std::FILE* f) { return emu::writeRgbPng(*inside, f); })) {
            std::fprintf(stderr, "zol3d: %s\n", line.c_str());
            reportCannotWrite(insideName);
            return;
        }
        line += "; " + insideName + ": the inside view, " + form;
    }
    std::fprintf(stderr, "zol3d: %s\n", line.c_str());
}

}  // namespace native

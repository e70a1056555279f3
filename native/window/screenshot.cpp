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

bool taken(const std::string& name) {
    struct stat info {};
    return lstat(name.c_str(), &info) == 0 || errno != ENOENT;
}

// A picture into a file made new at `name`; false, with errno, when it
// cannot be.
template <typename Write>
bool writeNew(const std::string& name, Write write) {
    const int fd = name.empty() ? -1 : ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    bool written = file && write(file);
    if (file) written = std::fclose(file) == 0 && written;
    else if (fd >= 0) ::close(fd);
    return written;
}

void reportCannotWrite(const std::string& name) {
    std::fprintf(stderr, "zol3d: cannot write the picture of the screen%s%s: %s\n", name.empty() ? "" : " to ",
                 name.c_str(), name.empty() ? "no free zol3d-NNNN.png name" : std::strerror(errno));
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

std::string nextFreeName(const char* extension, const char* beside) {
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "zol3d-%04d", n);
        if (taken(std::string(name) + "." + extension) || (beside && taken(name + std::string(beside)))) continue;
        return std::string(name) + "." + extension;
    }
    return "";
}

void writeScreenshot(const emu::Picture& picture, int frame) {
    const std::string name = nextFreeName("png");
    if (!writeNew(name, [&](std::FILE* f) { return emu::writePng(picture, f); })) {
        reportCannotWrite(name);
        return;
    }
    std::fprintf(stderr, "zol3d: %s\n", shotLine(name, picture, frame).c_str());
}

void writeScreenshots(const emu::Picture& picture, const emu::RgbImage* inside, const char* form, int frame,
                      int lines) {
    const std::string name = nextFreeName("png", inside ? "-inside.png" : nullptr);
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

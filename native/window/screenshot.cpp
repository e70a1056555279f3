#include "native/window/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/probe.h"

namespace native {

std::string nextFreeName(const char* extension) {
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "zol3d-%04d.%s", n, extension);
        struct stat info {};
        if (lstat(name, &info) != 0 && errno == ENOENT) return name;
    }
    return "";
}

void writeScreenshot(const emu::Picture& picture, int frame) {
    const std::string name = nextFreeName("png");
    const int fd = name.empty() ? -1 : ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
    bool written = file && emu::writePng(picture, file);
    if (file) written = std::fclose(file) == 0 && written;
    else if (fd >= 0) ::close(fd);
    if (!written) {
        std::fprintf(stderr, "zol3d: cannot write the picture of the screen%s%s: %s\n", name.empty() ? "" : " to ",
                     name.c_str(), name.empty() ? "no free zol3d-NNNN.png name" : std::strerror(errno));
        return;
    }
    const ProgramState program = readProgramState();
    std::fprintf(stderr, "zol3d: %s: frame %d, %d x %d (angles %.17g %.17g %.17g, viewDistance %d)\n", name.c_str(),
                 frame, picture.width, picture.height, program.angles[0], program.angles[1], program.angles[2],
                 int{program.viewDistance});
}

}  // namespace native

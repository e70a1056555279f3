/*
 * Swaps descriptor 2 for an in-memory file and later swaps it back, so output that bypasses stdio
 * is caught too; saved_ at 0 or above marks the hold as active, and a second release() does
 * nothing.
 */
#include "native/window/held_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace native {

HeldStandardError::HeldStandardError() {
    std::fflush(stderr);
    held_ = memfd_create("zol3d-held-stderr", MFD_CLOEXEC);
    if (held_ < 0) return;
    saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || dup2(held_, 2) < 0) {
        if (saved_ >= 0) close(saved_);
        close(held_);
        saved_ = held_ = -1;
    }
}

void HeldStandardError::release(bool passOn) {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    if (passOn && lseek(held_, 0, SEEK_SET) == 0) {
        char buffer[4096];
        ssize_t n;
        bool writing = true;
        while (writing && (n = read(held_, buffer, sizeof buffer)) > 0) {
            for (ssize_t done = 0; writing && done < n;) {
                // A write may take less than asked: after 1000 of 4096 bytes, the next goes on at
                // buffer + 1000 with 3096.
                const ssize_t w = write(2, buffer + done, static_cast<size_t>(n - done));
                writing = w > 0;
                if (writing) done += w;
            }
        }
    }
    close(held_);
    held_ = -1;
}

}  // namespace native

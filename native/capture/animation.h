// An animated GIF of a run, written through giflib as the pictures come.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/emu/emu.h"

struct GifFileType;

namespace native {

// GIF delays count hundredths of a second, and browsers show a delay below
// 2 as 10, so the display's 70.09 pictures a second cannot be shown one by
// one. Each GIF frame stands for two retraces instead, and shows the picture
// that was on the screen when the first of them began. GIF frame j covers
// retraces 2j and 2j + 1 counted from the first picture's; it ends at the
// end of the second, rounded to a hundredth, so its delay is 2 or 3 and the
// speed is right on average.
inline constexpr uint64_t retracesPerGifFrame = 2;
inline constexpr double centisecondsPerRetrace = 100.0 * emu::dotsPerFrame / emu::dotClockHz;
static_assert(retracesPerGifFrame * centisecondsPerRetrace >= 2.0 &&
              retracesPerGifFrame * centisecondsPerRetrace <= 3.0);

// The delay of GIF frame j (from 0), in hundredths of a second.
inline int gifDelay(uint64_t j) {
    auto end = [](uint64_t k) {
        return std::llround(static_cast<double>(k * retracesPerGifFrame) * centisecondsPerRetrace);
    };
    return static_cast<int>(end(j + 1) - end(j));
}

class AnimationWriter {
public:
    AnimationWriter();
    ~AnimationWriter();
    AnimationWriter(const AnimationWriter&) = delete;
    AnimationWriter& operator=(const AnimationWriter&) = delete;

    // Writes the animation into fd, open for writing, which it takes over
    // (closed by finish or on destruction, also when open fails); name is
    // the file's for the messages.
    bool open(int fd, const std::string& name);
    // The picture that the screen shows from retrace `retrace` on; retraces
    // ascend from one call to the next.
    bool add(const emu::Picture& picture, uint64_t retrace);
    // Writes the frames still due and closes the file.
    bool finish();
    const std::string& error() const { return error_; }

private:
    bool writeScreen(const std::array<emu::Rgb, 256>& palette);
    bool emit(const emu::Picture& picture);
    bool fail(int code);  // "cannot write the animation NAME: ..." from giflib's code

    GifFileType* gif_ = nullptr;
    std::string name_;
    std::string error_;
    std::unique_ptr<emu::Picture> current_;  // the latest picture given
    uint64_t currentRetrace_ = 0;
    uint64_t firstRetrace_ = 0;
    uint64_t framesWritten_ = 0;          // GIF frames so far
    std::unique_ptr<emu::Picture> shown_;    // what the GIF shows after its last frame
    std::array<emu::Rgb, 256> globalPalette_{};
};

}  // namespace native

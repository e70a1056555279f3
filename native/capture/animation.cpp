#include "native/capture/animation.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace native {

namespace {

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

ColourMap colourMap(const std::array<emu::Rgb, 256>& palette) {
    std::array<GifColorType, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    return ColourMap(GifMakeMapObject(256, colours.data()));
}

}  // namespace

AnimationWriter::AnimationWriter() = default;

AnimationWriter::~AnimationWriter() {
    if (gif_) {
        int code = 0;
        EGifCloseFile(gif_, &code);
    }
}

bool AnimationWriter::fail(int code) {
    // giflib writes through stdio and says only that a write (of a header,
    // of compressed pixels, or the last one, at the close) failed: the
    // reason, a full disk or a closed pipe, is in errno.
    const bool written =
        code != E_GIF_ERR_WRITE_FAILED && code != E_GIF_ERR_DISK_IS_FULL && code != E_GIF_ERR_CLOSE_FAILED;
    const char* reason = !written && errno != 0 ? std::strerror(errno) : GifErrorString(code);
    error_ = "cannot write the animation " + name_ + ": " + reason;
    return false;
}

bool AnimationWriter::open(int fd, const std::string& name) {
    name_ = name;
    int code = 0;
    gif_ = EGifOpenFileHandle(fd, &code);
    if (!gif_) {
        ::close(fd);
        return fail(code);
    }
    EGifSetGifVersion(gif_, true);  // delays need GIF89a
    return true;
}

bool AnimationWriter::add(const emu::Picture& picture, uint64_t retrace) {
    // The animation is of the 256-colour mode's pictures; a text screen's
    // is of another size and left out.
    if (!picture.isGraphics()) return true;
    if (!current_) {
        current_ = std::make_unique<emu::Picture>();
        firstRetrace_ = retrace;
    } else {
        // The GIF frames that begin while the latest picture is on the screen.
        while (firstRetrace_ + framesWritten_ * retracesPerGifFrame < retrace)
            if (!emit(*current_)) return false;
    }
    *current_ = picture;
    currentRetrace_ = retrace;
    return true;
}

bool AnimationWriter::finish() {
    if (current_)
        while (firstRetrace_ + framesWritten_ * retracesPerGifFrame <= currentRetrace_)
            if (!emit(*current_)) return false;
    if (!gif_) return true;
    // A run that showed no frame: one black picture, for a GIF needs one.
    if (framesWritten_ == 0 && !emit(emu::Picture{})) return false;
    int code = 0;
    const bool closed = EGifCloseFile(gif_, &code) == GIF_OK;
    gif_ = nullptr;
    return closed || fail(code);
}

bool AnimationWriter::writeScreen(const std::array<emu::Rgb, 256>& palette) {
    // The first picture's palette is the global one; the animation loops.
    globalPalette_ = palette;
    const ColourMap map = colourMap(globalPalette_);
    if (EGifPutScreenDesc(gif_, emu::Picture::graphicsWidth, emu::Picture::graphicsHeight, 8, 0, map.get()) != GIF_OK)
        return fail(gif_->Error);
    static const char application[] = "NETSCAPE2.0";
    const unsigned char loopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, application) != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof loopForever, loopForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK)
        return fail(gif_->Error);
    return true;
}

bool AnimationWriter::emit(const emu::Picture& picture) {
    constexpr int W = emu::Picture::graphicsWidth, H = emu::Picture::graphicsHeight;
    if (framesWritten_ == 0 && !writeScreen(picture.palette)) return false;

    // Only the rectangle that changed since the last frame; all of it when
    // the colours changed, for the pixels kept would keep their old colours.
    int left = 0, top = 0, right = W - 1, bottom = H - 1;
    if (shown_ && shown_->palette == picture.palette) {
        left = W;
        right = -1;
        top = H;
        bottom = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (picture.at(x, y) != shown_->at(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0) left = right = top = bottom = 0;  // unchanged: one pixel as it is
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = gifDelay(framesWritten_);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
        return fail(gif_->Error);

    const ColourMap local = picture.palette == globalPalette_ ? nullptr : colourMap(picture.palette);
    // giflib keeps a copy of the last local colour table and drops it
    // without freeing it when the next frame has none: free it here.
    if (!local && gif_->Image.ColorMap) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    const int width = right - left + 1, height = bottom - top + 1;
    if (EGifPutImageDesc(gif_, left, top, width, height, false, local.get()) != GIF_OK)
        return fail(gif_->Error);
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = top; y <= bottom; ++y) {
        std::copy_n(&picture.index[static_cast<size_t>(y) * W + left], width, row.begin());
        if (EGifPutLine(gif_, row.data(), width) != GIF_OK) return fail(gif_->Error);
    }
    if (!shown_) shown_ = std::make_unique<emu::Picture>();
    *shown_ = picture;
    ++framesWritten_;
    return true;
}

}  // namespace native

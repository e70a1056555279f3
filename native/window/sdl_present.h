// The window's picture through SDL's 2-D renderer: a streaming texture of
// the picture's own size (320 x 200, or 720 x 400 for the text screen),
// scaled by the renderer, nearest neighbour, into the 4:3 viewport in the
// middle of its part of the window, the rest cleared black, and beside it
// the inside view's picture, a texture of its own; presented only when one
// of them changed. The renderer draws into a buffer of the window's
// size, so a window is kept no larger than the desktop.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>

#include "native/window/present.h"

namespace native {

class SdlPresent : public Present {
public:
    // A renderer for the window: SDL's software renderer, or the one the
    // environment variable SDL_RENDER_DRIVER names ("opengl", ...). Null,
    // with SDL's error set, when none can be made. May make the window anew
    // (a renderer of OpenGL needs a window for it): open it before the
    // window is shown.
    static std::unique_ptr<SdlPresent> open(SDL_Window* window);
    ~SdlPresent() override;

    bool show(const emu::Picture& picture, const emu::Picture& before, bool whole, const Rect& changed,
              const Rect& part, const InsideOnScreen& inside) override;

    // SDL's name of the renderer ("software", "opengl", ...).
    const char* rendererName() const;

private:
    explicit SdlPresent(SDL_Renderer* renderer) : renderer_(renderer) {}
    bool prepareTexture(int width, int height);
    void mapPalette(const emu::Picture& picture);
    bool upload(const emu::Picture& picture, const Rect& area);
    bool uploadInside(const InsideOnScreen& inside, bool whole);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    SDL_PixelFormat* format_ = nullptr;  // the texture's
    bool mapped_ = false;
    std::array<emu::Rgb, 256> mappedPalette_{};
    std::array<Uint32, 256> colours_{};  // the palette in the texture's format
    SDL_Texture* insideTexture_ = nullptr;  // the inside view's picture, in the same format
};

}  // namespace native

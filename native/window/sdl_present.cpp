#include "native/window/sdl_present.h"

#include <algorithm>
#include <cstring>

namespace native {

std::unique_ptr<SdlPresent> SdlPresent::open(SDL_Window* window) {
    // SDL's software renderer unless SDL_RENDER_DRIVER names another: on
    // the machines measured it costs a fifth of the CPU of OpenGL in
    // software, and it draws on a remote display without GL.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return nullptr;
    return std::unique_ptr<SdlPresent>(new SdlPresent(renderer));
}

SdlPresent::~SdlPresent() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (insideTexture_) SDL_DestroyTexture(insideTexture_);
    if (format_) SDL_FreeFormat(format_);
    SDL_DestroyRenderer(renderer_);
}

const char* SdlPresent::rendererName() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

// A texture of the picture's size, in the window's own pixel format where
// the renderer takes it (the software renderer then scales without
// converting), otherwise in 32-bit ARGB, which every renderer takes.
bool SdlPresent::prepareTexture(int width, int height) {
    if (texture_ && textureWidth_ == width && textureHeight_ == height) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    if (insideTexture_) SDL_DestroyTexture(insideTexture_);
    texture_ = insideTexture_ = nullptr;
    Uint32 pixelFormat = SDL_PIXELFORMAT_ARGB8888;
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(SDL_RenderGetWindow(renderer_));
    SDL_RendererInfo info;
    if (SDL_BYTESPERPIXEL(windowFormat) == 4 && !SDL_ISPIXELFORMAT_INDEXED(windowFormat) &&
        SDL_GetRendererInfo(renderer_, &info) == 0) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == windowFormat) pixelFormat = windowFormat;
    }
    texture_ = SDL_CreateTexture(renderer_, pixelFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return false;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    textureWidth_ = width;
    textureHeight_ = height;
    if (!format_ || format_->format != pixelFormat) {
        if (format_) SDL_FreeFormat(format_);
        format_ = SDL_AllocFormat(pixelFormat);
        mapped_ = false;
        if (!format_) return false;
    }
    return true;
}

void SdlPresent::mapPalette(const emu::Picture& picture) {
    if (mapped_ && mappedPalette_ == picture.palette) return;
    for (int i = 0; i < 256; ++i)
        colours_[i] = SDL_MapRGB(format_, picture.palette[i].r, picture.palette[i].g, picture.palette[i].b);
    mappedPalette_ = picture.palette;
    mapped_ = true;
}

// The pixels of `area` into the texture. A locked part of a streaming
// texture is to be written, not read: all of it is written.
bool SdlPresent::upload(const emu::Picture& picture, const Rect& area) {
    const SDL_Rect rect{area.x, area.y, area.w, area.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return false;
    for (int y = 0; y < area.h; ++y) {
        const uint8_t* in = picture.index.data() + static_cast<size_t>(area.y + y) * picture.width + area.x;
        auto* out = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
        for (int x = 0; x < area.w; ++x) out[x] = colours_[in[x]];
    }
    SDL_UnlockTexture(texture_);
    return true;
}

// The inside view's pixels that changed (all of them, for a texture made
// anew) into its texture, in the texture's 32-bit format.
bool SdlPresent::uploadInside(const InsideOnScreen& inside, bool whole) {
    const emu::RgbImage& in = *inside.picture;
    if (!insideTexture_) {
        insideTexture_ =
            SDL_CreateTexture(renderer_, format_->format, SDL_TEXTUREACCESS_STREAMING, in.width, in.height);
        if (!insideTexture_) return false;
        SDL_SetTextureScaleMode(insideTexture_, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(insideTexture_, SDL_BLENDMODE_NONE);
        whole = true;
    }
    const SDL_PixelFormat& f = *format_;
    const std::vector<Rect> areas =
        whole || inside.whole ? std::vector<Rect>{Rect{0, 0, in.width, in.height}} : boxesAround(inside.changed);
    for (const Rect& area : areas) {
        const SDL_Rect rect{area.x, area.y, area.w, area.h};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(insideTexture_, &rect, &pixels, &pitch) != 0) return false;
        for (int y = 0; y < area.h; ++y) {
            const emu::Rgb* source = &in.at(area.x, area.y + y);
            auto* out = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
            for (int x = 0; x < area.w; ++x)
                out[x] = Uint32{source[x].r} << f.Rshift | Uint32{source[x].g} << f.Gshift |
                         Uint32{source[x].b} << f.Bshift | f.Amask;
        }
        SDL_UnlockTexture(insideTexture_);
    }
    return true;
}

namespace {

// The size of all of the desktop's screens together.
SDL_Rect desktopBounds() {
    SDL_Rect all{0, 0, 0, 0};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        if (all.w == 0) all = r;
        else SDL_UnionRect(&all, &r, &all);
    }
    return all;
}

}  // namespace

bool SdlPresent::show(const emu::Picture& picture, const emu::Picture&, bool whole, const Rect& changed,
                      const Rect& part, const InsideOnScreen& inside) {
    // A renderer draws the whole window, in a buffer of its size: a window
    // made larger than the desktop is made its size again before it is
    // drawn (a window of 65535 x 65535 would need 16 GiB).
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    const SDL_Rect desktop = desktopBounds();
    if (desktop.w > 0 && desktop.h > 0 && (windowWidth > desktop.w || windowHeight > desktop.h)) {
        SDL_SetWindowSize(window, std::min(windowWidth, desktop.w), std::min(windowHeight, desktop.h));
        return false;
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (!texture_ || textureWidth_ != picture.width || textureHeight_ != picture.height) whole = true;
    if (!prepareTexture(picture.width, picture.height)) return false;
    if (!mapped_ || mappedPalette_ != picture.palette) whole = true;
    mapPalette(picture);
    const Rect area = whole ? Rect{0, 0, picture.width, picture.height} : changed;
    if (area.w > 0 && area.h > 0 && !upload(picture, area)) return false;
    if (inside.picture && !uploadInside(inside, whole)) return false;
    // The renderer's picture is to be drawn whole for every present: the
    // letterbox cleared, the texture scaled into the viewport, the inside
    // view's beside it. The part is laid out in window pixels, the renderer
    // draws in its output's.
    const double sx = static_cast<double>(w) / std::max(windowWidth, 1), sy = static_cast<double>(h) / std::max(windowHeight, 1);
    auto output = [&](const Rect& r) {
        return SDL_Rect{static_cast<int>(r.x * sx), static_cast<int>(r.y * sy), static_cast<int>(r.w * sx),
                        static_cast<int>(r.h * sy)};
    };
    const SDL_Rect viewport = output(pictureRectIn(part));
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    if (inside.picture) {
        const SDL_Rect place = output(inside.place);
        if (SDL_RenderCopy(renderer_, insideTexture_, nullptr, &place) != 0) return false;
    }
    SDL_RenderSetViewport(renderer_, &viewport);
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(renderer_);
    return true;
}

}  // namespace native

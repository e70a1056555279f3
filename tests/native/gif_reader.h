// Reads an animated GIF back through giflib, frame by frame as a viewer
// shows it: each frame's rectangle drawn over what the frames before left.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;  // the rectangle written
    int delay = -1;                                // hundredths of a second
    int disposal = -1;
    bool localColours = false;
    std::vector<uint8_t> canvas;                   // the whole screen after it, as indices
    std::vector<std::array<uint8_t, 3>> colours;   // the colour table it was drawn with
};

struct Gif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 3>> globalColours;
    bool loops = false;                            // NETSCAPE2.0, played without end
    std::vector<GifFrame> frames;
};

inline std::vector<std::array<uint8_t, 3>> coloursOf(const ColorMapObject* map) {
    std::vector<std::array<uint8_t, 3>> colours;
    if (map)
        for (int i = 0; i < map->ColorCount; ++i)
            colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return colours;
}

inline Gif readGif(const std::string& path) {
    Gif gif;
    int code = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &code);
    if (!file) {
        gif.error = GifErrorString(code);
        return gif;
    }
    if (DGifSlurp(file) != GIF_OK) {
        gif.error = GifErrorString(file->Error);
        DGifCloseFile(file, &code);
        return gif;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    gif.globalColours = coloursOf(file->SColorMap);
    // The loop extension: giflib keeps extensions with the image they come
    // before, or apart when no image follows.
    auto findLoop = [&](const ExtensionBlock* blocks, int count) {
        for (int e = 0; e + 1 < count; ++e) {
            const ExtensionBlock& b = blocks[e];
            const ExtensionBlock& loop = blocks[e + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
                gif.loops = loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
        }
    };
    findLoop(file->ExtensionBlocks, file->ExtensionBlockCount);
    for (int i = 0; i < file->ImageCount; ++i)
        findLoop(file->SavedImages[i].ExtensionBlocks, file->SavedImages[i].ExtensionBlockCount);
    std::vector<uint8_t> canvas(static_cast<size_t>(gif.width) * gif.height, 0);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        GifFrame f;
        f.left = image.ImageDesc.Left;
        f.top = image.ImageDesc.Top;
        f.width = image.ImageDesc.Width;
        f.height = image.ImageDesc.Height;
        f.localColours = image.ImageDesc.ColorMap != nullptr;
        f.colours = coloursOf(f.localColours ? image.ImageDesc.ColorMap : file->SColorMap);
        if (f.left < 0 || f.top < 0 || f.left + f.width > gif.width || f.top + f.height > gif.height) {
            gif.error = "frame " + std::to_string(i) + " lies outside the screen";
            DGifCloseFile(file, &code);
            return gif;
        }
        GraphicsControlBlock control{};
        if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK) {
            f.delay = control.DelayTime;
            f.disposal = control.DisposalMode;
        }
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                canvas[static_cast<size_t>(f.top + y) * gif.width + f.left + x] =
                    image.RasterBits[static_cast<size_t>(y) * f.width + x];
        f.canvas = canvas;
        gif.frames.push_back(std::move(f));
    }
    DGifCloseFile(file, &code);
    gif.ok = true;
    return gif;
}

}  // namespace testsupport

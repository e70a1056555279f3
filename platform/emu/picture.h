// Pictures of the emulated screen, as the scan-out makes them, and RGB
// images; both written to files as PNG (through libpng) or PGM.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace emu {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One frame's picture as the screen shows it: palette indices, rows top
// down, and the DAC's colours widened from 6 to 8 bits as (v << 2) | (v >> 4).
// The 256-colour mode shows 320 x 200 pixels; the 80 x 25 text mode 720 x
// 400 dots (characters of 9 x 16 dots; 640 x 400 with 8-dot characters).
struct Picture {
    static constexpr int graphicsWidth = 320;
    static constexpr int graphicsHeight = 200;
    static constexpr int textWidth = 720;
    static constexpr int textHeight = 400;
    int width = graphicsWidth;
    int height = graphicsHeight;
    std::vector<uint8_t> index = std::vector<uint8_t>(size_t{graphicsWidth} * graphicsHeight);
    std::array<Rgb, 256> palette{};

    // A picture of w x h, all index 0.
    void resize(int w, int h) {
        width = w;
        height = h;
        index.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    bool isGraphics() const { return width == graphicsWidth && height == graphicsHeight; }
    uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    Rgb rgbAt(int x, int y) const { return palette[at(x, y)]; }
    bool operator==(const Picture&) const = default;
};

// Any RGB picture, rows top down.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An 8-bit indexed PNG with the 256 colours of the palette.
bool writePng(const Picture& picture, const std::string& path);
bool writeRgbPng(const RgbImage& image, const std::string& path);
bool writePgm(const Picture& picture, const std::string& path);   // binary PGM of indices
// The same into a file opened for writing, flushed and left open: false if
// any write failed.
bool writePng(const Picture& picture, std::FILE* file);
bool writeRgbPng(const RgbImage& image, std::FILE* file);
bool writePgm(const Picture& picture, std::FILE* file);

}  // namespace emu

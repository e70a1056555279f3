// Pictures the tests read: PNG files (the capture tool's, DOSBox's
// screenshots) and binary PGM files of palette indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// 3 bytes a pixel, rows top down; empty (and error set) when unreadable.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    bool ok() const { return width > 0 && height > 0; }
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// One byte a pixel, rows top down: the indices of an indexed PNG with its
// palette (256 entries, 8-bit components), or the values of a PGM (no
// palette); empty (and error set) when unreadable.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> value;
    std::vector<std::array<uint8_t, 3>> palette;
    std::string error;
    bool ok() const { return width > 0 && height > 0; }
    uint8_t at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
};
using GreyImage = IndexedImage;

// Any PNG, converted to RGB.
RgbImage readPng(const std::string& path);
// A PNG of colour type palette only.
IndexedImage readIndexedPng(const std::string& path);
// A binary PGM (P5, maxval 255).
IndexedImage readPgm(const std::string& path);

}  // namespace testsupport

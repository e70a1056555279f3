// Pictures the tests read: PNG files (the capture tool's, DOSBox's
// screenshots) and binary PGM files of palette indices.
#pragma once

#include <png.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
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

// One PNG read whole with libpng's transforms (no gamma or colour handling:
// the bytes of the file), or error set. libpng's own error handler would
// print every failure to standard error (a screenshot still being written
// is read again and again until it is whole); ours keeps libpng's message
// in error, once, and warnings are dropped.
struct PngFile {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    std::string error;
    std::string libpngMessage;

    PngFile(const std::string& path, int transforms) {
        file = std::fopen(path.c_str(), "rb");
        if (!file) {
            error = "cannot open " + path;
            return;
        }
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            error = "libpng failed";
            return;
        }
        if (setjmp(png_jmpbuf(png))) {
            error = "not a readable PNG: " + path + ": " + libpngMessage;
            return;
        }
        png_init_io(png, file);
        png_read_png(png, info, transforms, nullptr);
    }
    static void onError(png_structp p, png_const_charp message) {
        static_cast<PngFile*>(png_get_error_ptr(p))->libpngMessage = message;
        png_longjmp(p, 1);
    }
    static void onWarning(png_structp, png_const_charp) {}

    ~PngFile() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
    int width() const { return static_cast<int>(png_get_image_width(png, info)); }
    int height() const { return static_cast<int>(png_get_image_height(png, info)); }
    // The rows' first bytesPerRow bytes, one after another.
    void copyRows(std::vector<uint8_t>& out, size_t bytesPerRow) const {
        png_bytepp rows = png_get_rows(png, info);
        out.resize(bytesPerRow * static_cast<size_t>(height()));
        for (int y = 0; y < height(); ++y) std::memcpy(&out[bytesPerRow * static_cast<size_t>(y)], rows[y], bytesPerRow);
    }
};

// Any PNG, converted to RGB.
inline RgbImage readPng(const std::string& path) {
    RgbImage img;
    PngFile f(path, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND |
                        PNG_TRANSFORM_STRIP_ALPHA | PNG_TRANSFORM_GRAY_TO_RGB);
    img.error = f.error;
    if (!f.error.empty()) return img;
    if (png_get_channels(f.png, f.info) != 3) {
        img.error = path + ": not converted to RGB";
        return img;
    }
    f.copyRows(img.rgb, static_cast<size_t>(f.width()) * 3);
    img.width = f.width();
    img.height = f.height();
    return img;
}

// A PNG of colour type palette only.
inline IndexedImage readIndexedPng(const std::string& path) {
    IndexedImage img;
    PngFile f(path, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_PACKING);
    img.error = f.error;
    if (!f.error.empty()) return img;
    if (png_get_color_type(f.png, f.info) != PNG_COLOR_TYPE_PALETTE) {
        img.error = path + " is not an indexed PNG";
        return img;
    }
    f.copyRows(img.value, static_cast<size_t>(f.width()));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(f.png, f.info, &colours, &count);
    img.palette.assign(256, {0, 0, 0});
    for (int i = 0; i < count && i < 256; ++i) img.palette[static_cast<size_t>(i)] = {colours[i].red, colours[i].green, colours[i].blue};
    img.width = f.width();
    img.height = f.height();
    return img;
}

// A binary PGM (P5, maxval 255).
inline IndexedImage readPgm(const std::string& path) {
    IndexedImage img;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(in >> magic >> w >> h >> maxval) || magic != "P5" || maxval != 255 || w <= 0 || h <= 0) {
        img.error = path + " is not an 8-bit binary PGM";
        return img;
    }
    in.get();  // the single white space after maxval
    std::vector<uint8_t> data(static_cast<size_t>(w) * h);
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        img.error = path + " is cut short";
        return img;
    }
    img.width = w;
    img.height = h;
    img.value = std::move(data);
    return img;
}

}  // namespace testsupport

// Pictures written to files: indexed and RGB PNG through libpng, and PGM of
// the indices.

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/emu/emu.h"

namespace emu {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One PNG of 8-bit rows through libpng: indexed with its palette, or RGB.
bool writeRows(std::FILE* file, int width, int height, int colourType, const png_color* palette, int paletteSize,
               const png_const_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp: nothing with a destructor lives
    // between here and the calls that may jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, paletteSize);
    // The pictures are a few lines on black. Run-length deflate encodes the
    // program's frames in about a quarter of the default's time (67 against
    // 250 us), for files a tenth larger (1.5 against 1.4 KB).
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file) == 0 && !std::ferror(file);
}

// The picture written into a file of its own, opened by name.
template <typename Image>
bool writeFile(const Image& image, const std::string& path, bool (*write)(const Image&, std::FILE*)) {
    File file(std::fopen(path.c_str(), "wb"));
    return file && write(image, file.get());
}

}  // namespace

bool writePng(const Picture& picture, std::FILE* file) {
    std::array<png_color, 256> palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.index.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return false;
    std::vector<png_const_bytep> rows(static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<size_t>(y)] = &picture.index[static_cast<size_t>(y) * static_cast<size_t>(picture.width)];
    return writeRows(file, picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, palette.data(),
                     static_cast<int>(palette.size()), rows.data());
}

bool writeRgbPng(const RgbImage& image, std::FILE* file) {
    static_assert(sizeof(Rgb) == 3, "RgbImage rows are laid out as PNG's RGB rows");
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return false;
    std::vector<png_const_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<size_t>(y)] =
            reinterpret_cast<png_const_bytep>(&image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)]);
    return writeRows(file, image.width, image.height, PNG_COLOR_TYPE_RGB, nullptr, 0, rows.data());
}

bool writePgm(const Picture& picture, std::FILE* file) {
    std::fprintf(file, "P5 %d %d 255\n", picture.width, picture.height);
    const size_t n = picture.index.size();
    if (std::fwrite(picture.index.data(), 1, n, file) != n) return false;
    return std::fflush(file) == 0 && !std::ferror(file);
}

bool writePng(const Picture& picture, const std::string& path) { return writeFile(picture, path, writePng); }
bool writeRgbPng(const RgbImage& image, const std::string& path) { return writeFile(image, path, writeRgbPng); }
bool writePgm(const Picture& picture, const std::string& path) { return writeFile(picture, path, writePgm); }

}  // namespace emu

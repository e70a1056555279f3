// Pictures written to files: RGB PNG through libpng, and PGM of the indices.

#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/emu/emu.h"

namespace emu {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool writePng(const Picture& picture, const std::string& path) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> rows(static_cast<size_t>(Picture::width) * Picture::height * 3);
    for (int y = 0; y < Picture::height; ++y)
        for (int x = 0; x < Picture::width; ++x) {
            const Rgb c = picture.rgbAt(x, y);
            png_byte* p = &rows[(static_cast<size_t>(y) * Picture::width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    std::vector<png_bytep> rowPointers(Picture::height);
    for (int y = 0; y < Picture::height; ++y)
        rowPointers[y] = &rows[static_cast<size_t>(y) * Picture::width * 3];
    // libpng reports errors by longjmp: nothing with a destructor lives
    // between here and the calls that may jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, Picture::width, Picture::height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

bool writePgm(const Picture& picture, const std::string& path) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    std::fprintf(file.get(), "P5 %d %d 255\n", Picture::width, Picture::height);
    const size_t n = picture.index.size();
    if (std::fwrite(picture.index.data(), 1, n, file.get()) != n) return false;
    return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

}  // namespace emu

// zol-icon PICTURE SIZE FILE [SIZE FILE]...: the desktop icons of zol3d,
// made when it is built from a frame of the logo that zol3d-capture wrote
// (PICTURE, a PNG): for each SIZE, the square around the logo scaled to
// SIZE x SIZE pixels, written to FILE as an RGB PNG.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "packaging/desktop/icon.h"

namespace {

// The space left around the logo on each side, as a share of its longer side.
constexpr double margin = 0.04;

bool readPicture(const char* path, icon::Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    picture = icon::Picture(static_cast<int>(image.width), static_cast<int>(image.height));
    // Read as it is stored: the capture tool's colours are the DAC's, with
    // no gamma of their own.
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

bool writePicture(const std::string& path, const icon::Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "zol-icon: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) return fail("usage: zol-icon PICTURE SIZE FILE [SIZE FILE]...");
    icon::Picture picture;
    if (!readPicture(argv[1], picture)) return fail(std::string("cannot read the PNG ") + argv[1]);
    const icon::Square square = icon::logoSquare(picture, margin);
    if (square.side <= 0) return fail(std::string(argv[1]) + " is all black: no logo to make an icon of");
    for (int a = 2; a < argc; a += 2) {
        char* end = nullptr;
        const long size = std::strtol(argv[a], &end, 10);
        if (*argv[a] == '\0' || *end != '\0' || size < 1 || size > 1024)
            return fail(std::string("not a size from 1 to 1024: ") + argv[a]);
        if (!writePicture(argv[a + 1], icon::scaleSquare(picture, square, static_cast<int>(size))))
            return fail(std::string("cannot write ") + argv[a + 1]);
    }
    return 0;
}

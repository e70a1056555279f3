// Pictures written to files and read back: the PNGs through libpng, the PGM
// byte by byte.

#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/emu/emu_fixture.h"

namespace {

class ImageTest : public EmuTest {
protected:
    std::filesystem::path folder;
    emu::Picture picture;
    void SetUp() override {
        EmuTest::SetUp();
        char name[] = "/tmp/zol-emu-image-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        // Every index and every colour component differs from its neighbours.
        for (int i = 0; i < 256; ++i)
            picture.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                  static_cast<uint8_t>(i * 37 + 11)};
        for (int y = 0; y < emu::Picture::graphicsHeight; ++y)
            for (int x = 0; x < emu::Picture::graphicsWidth; ++x)
                picture.index[y * emu::Picture::graphicsWidth + x] = static_cast<uint8_t>(x * 3 + y * 7 + x * y);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        EmuTest::TearDown();
    }
};

struct PngImage {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = -1;
    std::vector<uint8_t> bytes;           // the rows as stored: indices or RGB
    std::vector<emu::Rgb> palette;        // PLTE, when there is one
};

bool readPng(const std::string& path, PngImage& image) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.depth = png_get_bit_depth(png, info);
    image.colourType = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE)
        for (int i = 0; i < count; ++i) image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    const size_t rowBytes = png_get_rowbytes(png, info);
    image.bytes.assign(rowBytes * image.height, 0);
    std::vector<png_bytep> rows(image.height);
    for (png_uint_32 y = 0; y < image.height; ++y) rows[y] = image.bytes.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

TEST_F(ImageTest, PngHoldsTheIndicesAndTheWholePalette) {
    const std::string path = (folder / "picture.png").string();
    ASSERT_TRUE(emu::writePng(picture, path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    EXPECT_EQ(image.depth, 8);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.palette, std::vector<emu::Rgb>(picture.palette.begin(), picture.palette.end()));
    EXPECT_EQ(image.bytes, std::vector<uint8_t>(picture.index.begin(), picture.index.end()));
}

TEST_F(ImageTest, RgbPngGivesEveryPixelsColour) {
    // An odd size, so that a row of the wrong length shows.
    emu::RgbImage rgb(37, 11);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x)
            rgb.at(x, y) = {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 23), static_cast<uint8_t>(x ^ y)};
    const std::string path = (folder / "rgb.png").string();
    ASSERT_TRUE(emu::writeRgbPng(rgb, path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    EXPECT_EQ(image.width, 37u);
    EXPECT_EQ(image.height, 11u);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(image.bytes.size(), 37u * 11u * 3u);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = &image.bytes[(static_cast<size_t>(y) * 37 + x) * 3];
            ASSERT_EQ((emu::Rgb{p[0], p[1], p[2]}), rgb.at(x, y)) << "(" << x << ", " << y << ")";
        }
    EXPECT_FALSE(emu::writeRgbPng(emu::RgbImage{}, path));
}

TEST_F(ImageTest, PgmHoldsTheIndices) {
    const std::string path = (folder / "picture.pgm").string();
    ASSERT_TRUE(emu::writePgm(picture, path));
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();  // the single blank after the header
    EXPECT_EQ(magic, "P5");
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(maxValue, 255);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(data, std::vector<uint8_t>(picture.index.begin(), picture.index.end()));
}

TEST_F(ImageTest, WritersReportAFolderThatCannotBeWritten) {
    const std::string path = (folder / "missing" / "picture").string();
    EXPECT_FALSE(emu::writePng(picture, path + ".png"));
    EXPECT_FALSE(emu::writeRgbPng(emu::RgbImage(2, 2), path + "-rgb.png"));
    EXPECT_FALSE(emu::writePgm(picture, path + ".pgm"));
}

}  // namespace

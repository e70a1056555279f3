// What the capture tool shows beside the frames: the animated GIF of a run,
// decoded with giflib and held against the PGM frames of the same run, and
// the memory pictures, held against the frame pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "native/capture/memory_picture.h"
#include "tests/native/gif_reader.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string capture = ZOL3D_CAPTURE;

std::string numbered(const std::string& dir, const char* name, int frame, const char* ext) {
    char file[48];
    std::snprintf(file, sizeof file, "/%s-%04d.%s", name, frame, ext);
    return dir + file;
}

// The pointer moves right for 24 frames, rests for 10 (the pictures stay),
// then moves up and zooms.
std::string turningScript() {
    std::string s;
    for (int f = 2; f <= 25; ++f) s += std::to_string(f) + " mouse " + std::to_string(320 + 4 * f) + " 100\n";
    for (int f = 36; f <= 41; ++f) s += std::to_string(f) + " mouse 420 " + std::to_string(100 - f) + " left\n";
    return s;
}

TEST(CaptureAnimation, DecodesToTheFramesOfTheRunTwoRetracesAFrame) {
    const std::string dir = ts::makeTempDir("animation");
    ts::writeText(dir + "/script.txt", turningScript());
    const int frames = 41;
    const ts::Result r = ts::run({capture, "--frames", std::to_string(frames), "--indices", "--input",
                                  dir + "/script.txt", "--animation", dir + "/run.gif", "--out", dir, "0.05"},
                                 {{}, {"COMSPEC"}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<ts::GreyImage> pgm(frames + 1);
    for (int k = 1; k <= frames; ++k) {
        pgm[k] = ts::readPgm(numbered(dir, "frame", k, "pgm"));
        ASSERT_TRUE(pgm[k].ok()) << k;
    }

    const ts::Gif gif = ts::readGif(dir + "/run.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    EXPECT_TRUE(gif.loops);
    // The DAC's colours: the grey ramp over entries 1 to 66, as six bits
    // widened to eight.
    ASSERT_EQ(gif.globalColours.size(), 256u);
    for (int n = 0; n <= 66; ++n) {
        const uint8_t v = static_cast<uint8_t>(((n & 63) << 2) | ((n & 63) >> 4));
        EXPECT_EQ(gif.globalColours[n], (std::array<uint8_t, 3>{v, v, v})) << n;
    }

    // Frame k is on the screen for the k-th retrace of the run: GIF frame j
    // shows frame 2j + 1, for two retraces of 800 x 449 dots at 25.175 MHz.
    ASSERT_EQ(gif.frames.size(), static_cast<size_t>((frames + 1) / 2));
    const double retrace = 100.0 * 800 * 449 / 25175000.0;  // hundredths
    long total = 0;
    for (size_t j = 0; j < gif.frames.size(); ++j) {
        SCOPED_TRACE(testing::Message() << "GIF frame " << j);
        const ts::GifFrame& f = gif.frames[j];
        const int shown = static_cast<int>(2 * j + 1);
        EXPECT_EQ(f.canvas, pgm[shown].value);
        EXPECT_FALSE(f.localColours);
        EXPECT_EQ(f.delay, std::lround(2.0 * static_cast<double>(j + 1) * retrace) -
                               std::lround(2.0 * static_cast<double>(j) * retrace));
        total += f.delay;
        // Only the box of the pixels that changed since the GIF frame
        // before, or one pixel when none did.
        if (j == 0) {
            EXPECT_EQ(f.width * f.height, 320 * 200);
            continue;
        }
        int left = 320, right = -1, top = 200, bottom = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (pgm[shown].value[y * 320 + x] != pgm[shown - 2].value[y * 320 + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < 0) {
            EXPECT_EQ(f.width * f.height, 1);
        } else {
            EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}),
                      (std::vector<int>{left, top, right - left + 1, bottom - top + 1}));
        }
    }
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(gif.frames.size()) * 2 * retrace, 1.0);
    // The rest: frames 25 to 35 show the same picture.
    EXPECT_EQ(pgm[25].value, pgm[35].value);
    EXPECT_NE(pgm[24].value, pgm[26].value);
}

TEST(CaptureMemory, BesideEachPictureWrittenAndShowingWhatTheScreenShows) {
    const std::string dir = ts::makeTempDir("memory");
    ts::writeText(dir + "/script.txt", turningScript());
    const ts::Result r = ts::run({capture, "--frames", "5", "--every", "2", "--memory", "--input",
                                  dir + "/script.txt", "--out", dir, "0.05"},
                                 {{}, {"COMSPEC"}});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(ts::fileExists(numbered(dir, "memory", k, "png")), k % 2 == 0) << k;

    for (int k : {2, 4}) {
        SCOPED_TRACE(k);
        const ts::RgbImage memory = ts::readPng(numbered(dir, "memory", k, "png"));
        const ts::RgbImage frame = ts::readPng(numbered(dir, "frame", k, "png"));
        ASSERT_TRUE(memory.ok() && frame.ok());
        EXPECT_GT(memory.width, 360);
        EXPECT_GT(memory.height, 728);
        // The outline of what is shown: its top left corner is the first
        // pixel of its colour.
        int cornerX = -1, cornerY = -1;
        for (int y = 0; y < memory.height && cornerY < 0; ++y)
            for (int x = 0; x < memory.width; ++x) {
                const uint8_t* p = memory.at(x, y);
                if (p[0] == native::shownColour.r && p[1] == native::shownColour.g && p[2] == native::shownColour.b) {
                    cornerX = x;
                    cornerY = y;
                    break;
                }
            }
        ASSERT_GE(cornerX, 0);
        // Frames 2 and 4 show page 0, at the top of the memory.
        EXPECT_LT(cornerY, 3);
        int differ = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                differ += !std::equal(frame.at(x, y), frame.at(x, y) + 3, memory.at(cornerX + 1 + x, cornerY + 1 + y));
        EXPECT_EQ(differ, 0);
    }
}

}  // namespace

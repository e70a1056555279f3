// What the capture tool shows beside the frames: the animated GIF of a run,
// decoded with giflib and held against the PGM frames of the same run, and
// the memory pictures, held against the frame pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "inside/memory_picture.h"
#include "render/render.h"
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
                if (p[0] == inside::shownColour.r && p[1] == inside::shownColour.g && p[2] == inside::shownColour.b) {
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

// The inside view's two pictures of a frame: the memory picture as --memory
// writes it under the heading, and the planes side by side, where the
// screen's pixel (x, y) is byte x / 4 of plane x mod 4 from the start address.
TEST(CaptureInside, BesideEachPictureBothFormsOfVideoMemory) {
    const std::string dir = ts::makeTempDir("inside");
    ts::writeText(dir + "/script.txt", turningScript());
    const ts::Result r = ts::run({capture, "--frames", "4", "--every", "2", "--memory", "--inside", "--input",
                                  dir + "/script.txt", "--out", dir, "0.05"},
                                 {{}, {"COMSPEC"}});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(ts::fileExists(numbered(dir, "inside", k, "png")), k % 2 == 0) << k;
        EXPECT_EQ(ts::fileExists(numbered(dir, "inside-planes", k, "png")), k % 2 == 0) << k;
    }
    constexpr int memoryTop = 16, planeStride = 90 + 8;
    for (int k : {2, 4}) {
        SCOPED_TRACE(k);
        const ts::RgbImage screen = ts::readPng(numbered(dir, "inside", k, "png"));
        const ts::RgbImage planes = ts::readPng(numbered(dir, "inside-planes", k, "png"));
        const ts::RgbImage memory = ts::readPng(numbered(dir, "memory", k, "png"));
        const ts::RgbImage frame = ts::readPng(numbered(dir, "frame", k, "png"));
        ASSERT_TRUE(screen.ok() && planes.ok() && memory.ok() && frame.ok());
        EXPECT_EQ(screen.width, 640);
        EXPECT_EQ(screen.height, 1024);
        EXPECT_EQ(planes.width, 640);
        int differ = 0;
        for (int y = 0; y < memory.height; ++y)
            for (int x = 0; x < memory.width; ++x)
                differ += !std::equal(memory.at(x, y), memory.at(x, y) + 3, screen.at(x, memoryTop + y));
        EXPECT_EQ(differ, 0) << "the memory picture in the logical screen's form";
        // Frames 2 and 4 show page 0, from offset 0.
        differ = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                differ += !std::equal(frame.at(x, y), frame.at(x, y) + 3,
                                      planes.at(1 + (x % 4) * planeStride + x / 4, memoryTop + 1 + y));
        EXPECT_EQ(differ, 0) << "the screen's pixels in the planes";
    }
}

// The lit pixels of page 1's part that the screen shows, from a memory
// picture (two pixels of margin, page 1 from row 360).
std::vector<bool> litOfPageOne(const ts::RgbImage& memory) {
    std::vector<bool> lit;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = memory.at(2 + x, 2 + 360 + y);
            lit.push_back(p[0] != 0 || p[1] != 0 || p[2] != 0);
        }
    return lit;
}

// "F stop K": the run ends once frame F has drawn K lines, with frame F
// written as it is then. Frame 3 draws into page 1, which holds frame 1's
// picture as the frame begins and frame 3's whole one after all the logo's
// lines; in between, the lines so far.
TEST(CaptureStop, AFrameStopsAfterItsKthLine) {
    const std::string dir = ts::makeTempDir("stop");
    ts::writeText(dir + "/turn.txt", "1 mouse 330 100\n2 mouse 340 90\n3 mouse 350 80\n");
    const ts::Result whole = ts::run({capture, "--frames", "3", "--input", dir + "/turn.txt", "--out", dir + "/whole",
                                      "0.05"},
                                     {{}, {"COMSPEC"}});
    ASSERT_EQ(whole.status, 0) << whole.err;
    auto litOfFrame = [&](int k) {
        const ts::RgbImage f = ts::readPng(numbered(dir + "/whole", "frame", k, "png"));
        std::vector<bool> lit;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) lit.push_back(f.at(x, y)[0] != 0);
        return lit;
    };
    std::vector<std::vector<bool>> pages;
    const int all = logoSegmentCount;
    for (int lines : {0, 1, all / 2, all - 1, all}) {
        SCOPED_TRACE(lines);
        const std::string out = dir + "/" + std::to_string(lines);
        ts::writeText(dir + "/stop.txt", ts::readText(dir + "/turn.txt") + "3 stop " + std::to_string(lines) + "\n");
        const ts::Result r = ts::run({capture, "--frames", "10", "--last", "--memory", "--inside", "--input",
                                      dir + "/stop.txt", "--out", out, "0.05"},
                                     {{}, {"COMSPEC"}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("ended: stopped in frame 3 after " + std::to_string(lines) + " lines\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("frames written: 3\n"), std::string::npos) << r.out;
        EXPECT_TRUE(ts::fileExists(numbered(out, "inside", 3, "png")));
        pages.push_back(litOfPageOne(ts::readPng(numbered(out, "memory", 3, "png"))));
    }
    EXPECT_EQ(pages.front(), litOfFrame(1)) << "as frame 3 begins, page 1 holds frame 1";
    EXPECT_EQ(pages.back(), litOfFrame(3)) << "after all its lines, frame 3's picture";
    // Each stop's lines are a part of the next one's: the page is cleared
    // first, and then lines are only added.
    for (size_t i = 1; i + 1 < pages.size(); ++i)
        for (size_t p = 0; p < pages[i].size(); ++p) {
            if (pages[i][p]) {
                ASSERT_TRUE(pages[i + 1][p]) << "stop " << i << " pixel " << p;
            }
        }
    EXPECT_NE(pages[1], pages[3]);
}

}  // namespace


// The animated GIF, written from made-up pictures and read back through
// giflib: which picture each GIF frame shows, its delay, the rectangle it
// redraws and the colour table it uses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "native/capture/animation.h"
#include "tests/native/gif_reader.h"

namespace {

namespace ts = testsupport;
constexpr int W = emu::Picture::graphicsWidth, H = emu::Picture::graphicsHeight;

class AnimationTest : public testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        char name[] = "/tmp/zol-animation-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path() const { return (folder / "run.gif").string(); }
    // The writer on a new file at path().
    bool open(native::AnimationWriter& writer) const {
        return writer.open(::open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), path());
    }
};

std::array<emu::Rgb, 256> greys() {
    std::array<emu::Rgb, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    return p;
}

// A picture with one lit pixel per mark.
struct Mark {
    int x, y;
    uint8_t colour;
};
emu::Picture picture(const std::vector<Mark>& marks, const std::array<emu::Rgb, 256>& palette = greys()) {
    emu::Picture p;
    p.palette = palette;
    for (const Mark& m : marks) p.index[static_cast<size_t>(m.y) * W + m.x] = m.colour;
    return p;
}

std::vector<uint8_t> indices(const emu::Picture& p) { return {p.index.begin(), p.index.end()}; }

TEST(AnimationTiming, TwoRetracesAFrameWithDelaysOfTwoOrThree) {
    // A retrace is 800 x 449 dots of 25.175 MHz: 1.4268 hundredths. Two of
    // them end at 2.85, 5.71, 8.56, 11.41, 14.27, ... hundredths.
    EXPECT_NEAR(native::centisecondsPerRetrace, 1.426812, 1e-6);
    const std::vector<int> expected{3, 3, 3, 2, 3, 3, 3};
    for (size_t j = 0; j < expected.size(); ++j) EXPECT_EQ(native::gifDelay(j), expected[j]) << j;
    // Over a minute the GIF's time stays within a hundredth of the display's.
    long total = 0;
    const uint64_t frames = 70 * 60 / 2;
    for (uint64_t j = 0; j < frames; ++j) {
        const int d = native::gifDelay(j);
        ASSERT_TRUE(d == 2 || d == 3) << j;
        total += d;
    }
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(frames * 2) * native::centisecondsPerRetrace, 0.5);
}

TEST_F(AnimationTest, EachFrameShowsThePictureOfItsFirstRetraceAndOnlyWhatChanged) {
    // Pictures on seven retraces in a row, each with one more pixel.
    std::vector<emu::Picture> pictures;
    std::vector<Mark> marks;
    for (int k = 0; k < 7; ++k) {
        marks.push_back({20 + 30 * k, 10 + 20 * k, static_cast<uint8_t>(10 + k)});
        pictures.push_back(picture(marks));
    }
    native::AnimationWriter writer;
    ASSERT_TRUE(open(writer)) << writer.error();
    for (int k = 0; k < 7; ++k) ASSERT_TRUE(writer.add(pictures[k], 100 + k)) << writer.error();
    ASSERT_TRUE(writer.finish()) << writer.error();

    const ts::Gif gif = ts::readGif(path());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, W);
    EXPECT_EQ(gif.height, H);
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.globalColours.size(), 256u);
    EXPECT_EQ(gif.globalColours[200], (std::array<uint8_t, 3>{200, 200, 200}));
    // Retraces 100-101, 102-103, 104-105, 106-107: pictures 0, 2, 4 and 6.
    ASSERT_EQ(gif.frames.size(), 4u);
    const std::vector<int> delays{3, 3, 3, 2};
    for (size_t j = 0; j < gif.frames.size(); ++j) {
        SCOPED_TRACE(j);
        const ts::GifFrame& f = gif.frames[j];
        EXPECT_EQ(f.canvas, indices(pictures[2 * j]));
        EXPECT_EQ(f.delay, delays[j]);
        EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
        EXPECT_FALSE(f.localColours);
    }
    // The first frame is whole; each after it only the box around the two
    // pixels that came since: pictures 2j - 1 and 2j added theirs.
    EXPECT_EQ((std::vector<int>{gif.frames[0].left, gif.frames[0].top, gif.frames[0].width, gif.frames[0].height}),
              (std::vector<int>{0, 0, W, H}));
    for (size_t j = 1; j < gif.frames.size(); ++j) {
        SCOPED_TRACE(j);
        const Mark a = marks[2 * j - 1], b = marks[2 * j];
        const ts::GifFrame& f = gif.frames[j];
        EXPECT_EQ((std::vector<int>{f.left, f.top, f.width, f.height}),
                  (std::vector<int>{a.x, a.y, b.x - a.x + 1, b.y - a.y + 1}));
    }
}

TEST_F(AnimationTest, APictureKeptOverMissedRetracesAndAnUnchangedFrame) {
    const emu::Picture first = picture({{5, 5, 1}}), second = picture({{5, 5, 1}, {300, 190, 2}});
    native::AnimationWriter writer;
    ASSERT_TRUE(open(writer)) << writer.error();
    ASSERT_TRUE(writer.add(first, 10));
    ASSERT_TRUE(writer.add(second, 11));  // shown from 11 until 15 and on
    ASSERT_TRUE(writer.add(second, 15));
    ASSERT_TRUE(writer.finish()) << writer.error();
    const ts::Gif gif = ts::readGif(path());
    ASSERT_TRUE(gif.ok) << gif.error;
    // Frames at 10, 12 and 14; the one at 16 would begin after the last picture.
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].canvas, indices(first));
    EXPECT_EQ(gif.frames[1].canvas, indices(second));
    EXPECT_EQ(gif.frames[2].canvas, indices(second));
    EXPECT_EQ((std::vector<int>{gif.frames[1].left, gif.frames[1].top, gif.frames[1].width, gif.frames[1].height}),
              (std::vector<int>{300, 190, 1, 1}));
    // Nothing changed: one pixel as it was, so that the frame keeps its delay.
    EXPECT_EQ(gif.frames[2].width * gif.frames[2].height, 1);
    EXPECT_EQ(gif.frames[2].delay, 3);
}

TEST_F(AnimationTest, NewColoursRedrawTheWholeScreen) {
    std::array<emu::Rgb, 256> reds = greys();
    reds[1] = {255, 0, 0};
    const emu::Picture grey = picture({{5, 5, 1}}), red = picture({{5, 5, 1}}, reds);
    native::AnimationWriter writer;
    ASSERT_TRUE(open(writer)) << writer.error();
    ASSERT_TRUE(writer.add(grey, 0));
    ASSERT_TRUE(writer.add(red, 2));
    ASSERT_TRUE(writer.add(grey, 4));
    ASSERT_TRUE(writer.finish()) << writer.error();
    const ts::Gif gif = ts::readGif(path());
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 3u);
    for (const ts::GifFrame& f : gif.frames) EXPECT_EQ(f.width * f.height, W * H);
    EXPECT_FALSE(gif.frames[0].localColours);
    EXPECT_TRUE(gif.frames[1].localColours);
    EXPECT_EQ(gif.frames[1].colours[1], (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_FALSE(gif.frames[2].localColours);
}

TEST_F(AnimationTest, ARunWithoutAFrameGivesOneBlackPicture) {
    native::AnimationWriter writer;
    ASSERT_TRUE(open(writer)) << writer.error();
    ASSERT_TRUE(writer.finish()) << writer.error();
    const ts::Gif gif = ts::readGif(path());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, W);
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].canvas, std::vector<uint8_t>(W * H, 0));
    EXPECT_EQ(gif.frames[0].colours[0], (std::array<uint8_t, 3>{0, 0, 0}));
}

// A write that fails is an error with its reason, not giflib's bare "Failed
// to write to given file".
TEST_F(AnimationTest, AFileThatCannotBeWrittenSaysWhy) {
    native::AnimationWriter writer;
    ASSERT_TRUE(writer.open(::open("/dev/full", O_WRONLY | O_CLOEXEC), "/dev/full"));
    emu::Picture picture;
    picture.palette = greys();
    for (uint64_t retrace = 0; retrace < 100 && writer.add(picture, retrace); ++retrace)
        picture.index[retrace] = static_cast<uint8_t>(retrace);
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(writer.error(), "cannot write the animation /dev/full: " + std::string(std::strerror(ENOSPC)));
}

}  // namespace

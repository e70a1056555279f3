// The cross build's zol3d-capture (run under the emulator) against the build
// machine's, on the same scripts: the README's opening animation and the web
// page's test paths (its still logos, pointer jumps, zoom limits, presses
// without moves, the keys, and the exit sequence's text screen). Each run's
// frames.tsv, its report and every picture must be the same; a difference
// is reported as the frames and pixels that differ, the first of them named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/images.h"
#include "tests/common/process.h"

namespace ts = testsupport;

namespace {

struct Case {
    const char* name;
    const char* step;
    int frames;
    const char* script;      // the input script, or
    const char* scriptFile;  // a file of the tree that holds it
};

// The scripts of the web page's tests, with the frame counts they capture.
const Case cases[] = {
    {"Opening", "0.05", 280, nullptr, "docs/opening.txt"},
    // Still logos: the usual step, the largest accepted, a negative one,
    // one far outside a turn, and those the page types.
    {"Still005", "0.05", 3, "", nullptr},
    {"Still029", "0.29", 3, "", nullptr},
    {"StillMinus1", "-1", 3, "", nullptr},
    {"StillFarOut", "-12345.678", 3, "", nullptr},
    {"Still1em2", "1e-2", 3, "", nullptr},
    {"Still01", "0.1", 3, "", nullptr},
    // Jumps of the pointer, the left button held to 707 and the right one
    // to -4, then let go.
    {"PointerJumps", "0.05", 132,
     "1 mouse 320 100\n3 mouse 500 150\n5 mouse 200 50\n7 mouse 200 50 left\n40 mouse 200 50 right\n"
     "130 mouse 200 50\n",
     nullptr},
    // Single jumps that change both axes or one.
    {"SingleJumps", "0.05", 12,
     "1 mouse 320 100\n3 mouse 512 160\n5 mouse 192 120\n7 mouse 192 40\n9 mouse 576 40\n11 mouse 64 180\n", nullptr},
    // A finger's drag, Nearer and Away held on a phone.
    {"Phone", "0.05", 140,
     "1 mouse 320 100\n3 mouse 160 50\n5 mouse 480 120\n7 mouse 256 180\n9 mouse 608 194\n"
     "11 mouse 608 194 left\n46 mouse 608 194 right\n140 mouse 608 194\n",
     nullptr},
    // Thirteen moves at 707 with a press and release between them.
    {"PressesWithoutMoves", "0.05", 67,
     "1 mouse 320 100\n3 mouse 128 40\n5 mouse 128 40 left\n40 mouse 128 40\n42 mouse 160 50\n44 mouse 192 60\n"
     "46 mouse 224 70\n48 mouse 256 80\n50 mouse 288 90\n52 mouse 320 100\n54 mouse 352 110\n56 mouse 384 120\n"
     "58 mouse 416 130\n60 mouse 448 140\n62 mouse 480 150\n64 mouse 512 160\n66 mouse 544 170\n",
     nullptr},
    // The keys' one step each way, + held to 707, - to -4.
    {"Keys", "0.05", 130,
     "1 mouse 320 100\n3 mouse 324 100\n5 mouse 324 101\n7 mouse 324 101 left\n40 mouse 324 101 right\n"
     "130 mouse 324 101\n",
     nullptr},
    // A key ends the logo: ZOL.COM's note on the text screen, the cursor's
    // blink, and the final key.
    {"ExitSequence", "0.05", 80, "1 mouse 320 100\n3 mouse 500 150\n6 key\n70 key\n", nullptr},
};

// The case's name where gtest shows a parameter.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Outcome {
    ts::Result result;
    std::string dir;
};

Outcome capture(const std::string& program, const Case& c, const std::string& script) {
    Outcome run;
    run.dir = ts::makeTempDir("cross");
    run.result = ts::run({program, "--frames", std::to_string(c.frames), "--input", script, "--out", run.dir + "/out",
                          "--", c.step},
                         {}, ts::Seconds(300));
    return run;
}

std::set<std::string> pictureNames(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0) names.insert(name);
    }
    return names;
}

// The lines of two texts that differ, counted, and the first shown.
std::string lineDifferences(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb, first;
    int line = 0, count = 0;
    for (;;) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) break;
        if (!moreA) la = "(no line)";
        if (!moreB) lb = "(no line)";
        ++line;
        if (moreA && moreB && la == lb) continue;
        if (count++ == 0) first = "line " + std::to_string(line) + ": build machine '" + la + "', here '" + lb + "'";
    }
    return std::to_string(count) + " lines differ, the first " + first;
}

class CrossCapture : public testing::TestWithParam<Case> {};

TEST_P(CrossCapture, EqualsTheBuildMachines) {
    const Case& c = GetParam();
    std::string script = ts::makeTempDir("cross-script") + "/input.txt";
    if (c.scriptFile) script = std::string(SOURCE_DIR) + "/" + c.scriptFile;
    else ts::writeText(script, c.script);

    const Outcome host = capture(HOST_CAPTURE, c, script);
    const Outcome here = capture(TARGET_CAPTURE, c, script);
    ASSERT_EQ(host.result.status, 0) << host.result.err;
    ASSERT_EQ(here.result.status, 0) << here.result.err;
    EXPECT_EQ(here.result.out, host.result.out) << "the report of the run";

    const std::string hostTable = ts::readText(host.dir + "/out/frames.tsv");
    const std::string hereTable = ts::readText(here.dir + "/out/frames.tsv");
    ASSERT_FALSE(hostTable.empty());
    EXPECT_TRUE(hereTable == hostTable) << "frames.tsv: " << lineDifferences(hostTable, hereTable);

    const std::set<std::string> names = pictureNames(host.dir + "/out");
    ASSERT_EQ(pictureNames(here.dir + "/out"), names);
    const auto rows = static_cast<size_t>(std::count(hostTable.begin(), hostTable.end(), '\n')) - 1;
    ASSERT_EQ(names.size(), rows) << "a picture for every frame";
    int framesDiffering = 0;
    size_t pixelsDiffering = 0;
    std::string first;
    for (const std::string& name : names) {
        const ts::IndexedImage want = ts::readIndexedPng(host.dir + "/out/" + name);
        const ts::IndexedImage got = ts::readIndexedPng(here.dir + "/out/" + name);
        ASSERT_TRUE(want.ok()) << want.error;
        ASSERT_TRUE(got.ok()) << got.error;
        ASSERT_EQ(got.width, want.width) << name;
        ASSERT_EQ(got.height, want.height) << name;
        size_t pixels = 0;
        for (size_t i = 0; i < want.value.size(); ++i) {
            if (got.value[i] != want.value[i] || got.palette[got.value[i]] != want.palette[want.value[i]]) ++pixels;
        }
        const bool palette = got.palette != want.palette;
        if (pixels == 0 && !palette) continue;
        if (framesDiffering++ == 0) first = name + (palette ? " (its palette too)" : "");
        pixelsDiffering += pixels;
    }
    EXPECT_EQ(framesDiffering, 0) << framesDiffering << " of " << names.size() << " pictures differ, "
                                  << pixelsDiffering << " pixels in all; the first " << first;
}

INSTANTIATE_TEST_SUITE_P(Scripts, CrossCapture, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

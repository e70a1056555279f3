// Whole runs of zol3d-capture: the program on the emulated PC fed by a
// script, checked in frames.tsv, the pictures and the report of how it ended.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/common/end_screen.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

const std::string capture = ZOL3D_CAPTURE;

std::string frameName(const std::string& dir, int frame, const char* ext) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.%s", frame, ext);
    return dir + name;
}

// The logo's orientation when the program loads.
const double initialAngles[3] = {5.68319, 6.28319, 5.79778};

std::string g17(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The script of the mouse test and what each frame must show. The driver
// starts with the references 100 (vertical) and 150 (horizontal); the mouse
// reset puts the pointer at 320, 100.
const char* const movingScript =
    "# frame 1: the pointer at its reset position, right of the reference\n"
    "2 mouse 600 20        # far right and up\n"
    "3 mouse 603 19        # a little right (603 reads as 602) and up\n"
    "4 mouse 603 19 right  # no movement, zoom out\n"
    "6 mouse 10 190 right  # left and down, still zooming out\n"
    "7 mouse 10 190 left right\n"
    "8 mouse 10 190 left\n"
    "9 mouse 10 190 middle # the middle button alone is no button\n"
    "11 key                # ends the logo: frames 11 and 12 show ZOL.COM's note\n"
    "12 key                # the exit sequence's final key\n";

struct ExpectedFrame {
    int horizontal, vertical, left, right;
    int turn0, turn2;  // -1, 0 or +1 steps this frame on angles[0] and angles[2]
    int viewDistance, lineColour;
};
const ExpectedFrame movingFrames[] = {
    {320, 100, 0, 0, +1, 0, 500, 33},
    {600, 20, 0, 0, +1, +1, 500, 33},
    {602, 19, 0, 0, +1, +1, 500, 33},
    {602, 19, 0, 255, 0, 0, 491, 32},
    {602, 19, 0, 255, 0, 0, 482, 32},
    {10, 190, 0, 255, -1, -1, 473, 31},
    {10, 190, 255, 255, 0, 0, 473, 31},
    {10, 190, 255, 0, 0, 0, 482, 32},
    {10, 190, 0, 0, 0, 0, 482, 32},
    {10, 190, 0, 0, 0, 0, 482, 32},
};

struct CaptureRun {
    ts::Result result;
    ts::Table table;
    std::string dir;
};

CaptureRun runCapture(std::vector<std::string> options, const std::string& script, std::vector<std::string> step,
                      const ts::Environment& env = {{}, {"COMSPEC"}}) {
    CaptureRun r;
    r.dir = ts::makeTempDir("capture");
    std::vector<std::string> argv{capture, "--out", r.dir};
    if (!script.empty()) {
        ts::writeText(r.dir + "/script.txt", script);
        argv.insert(argv.end(), {"--input", r.dir + "/script.txt"});
    }
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), step.begin(), step.end());
    r.result = ts::run(argv, env);
    r.table = ts::readTsv(r.dir + "/frames.tsv");
    return r;
}

TEST(CaptureRun, MouseTurnsOneStepPerAxisPerFrameAndButtonsZoom) {
    const CaptureRun png = runCapture({"--frames", "50"}, movingScript, {"0.05"});
    ASSERT_EQ(png.result.status, 0) << png.result.err;
    EXPECT_NE(png.result.out.find("ended: key waiting in frame 11\n"), std::string::npos) << png.result.out;
    EXPECT_NE(png.result.out.find("final key: in frame 12\nexit code: 0\n"), std::string::npos) << png.result.out;

    const ts::Table& t = png.table;
    const std::vector<std::string> header{"frame", "mode", "angle0", "angle1", "angle2", "viewDistance", "lineColour",
                                          "visiblePageOffset", "horizontal", "vertical", "leftButton",
                                          "rightButton", "portWrites", "stores", "fills"};
    EXPECT_EQ(t.header, header);
    ASSERT_EQ(t.rows.size(), std::size(movingFrames) + 2);
    // After the logo, the text mode's frames: no more drawing.
    for (size_t k = std::size(movingFrames); k < t.rows.size(); ++k) {
        EXPECT_EQ(t.cell(k, "frame"), std::to_string(k + 1));
        EXPECT_EQ(t.cell(k, "mode"), "03h");
        EXPECT_EQ(t.cell(k, "stores"), "0");
        const ts::RgbImage text = ts::readPng(frameName(png.dir, static_cast<int>(k) + 1, "png"));
        EXPECT_EQ(text.width, 720);
        EXPECT_EQ(text.height, 400);
    }

    const double step = static_cast<double>(0.05f);
    double angle0 = initialAngles[0], angle2 = initialAngles[2];
    for (size_t k = 0; k < std::size(movingFrames); ++k) {
        SCOPED_TRACE(testing::Message() << "frame " << k + 1);
        const ExpectedFrame& e = movingFrames[k];
        EXPECT_EQ(t.cell(k, "mode"), "13h");
        if (e.turn0 > 0) angle0 = angle0 + step;
        if (e.turn0 < 0) angle0 = angle0 - step;
        if (e.turn2 > 0) angle2 = angle2 + step;
        if (e.turn2 < 0) angle2 = angle2 - step;
        EXPECT_EQ(t.cell(k, "frame"), std::to_string(k + 1));
        EXPECT_EQ(t.cell(k, "angle0"), g17(angle0));
        EXPECT_EQ(t.cell(k, "angle1"), g17(initialAngles[1]));
        EXPECT_EQ(t.cell(k, "angle2"), g17(angle2));
        EXPECT_EQ(t.cell(k, "viewDistance"), std::to_string(e.viewDistance));
        EXPECT_EQ(t.cell(k, "lineColour"), std::to_string(e.lineColour));
        EXPECT_EQ(t.cell(k, "horizontal"), std::to_string(e.horizontal));
        EXPECT_EQ(t.cell(k, "vertical"), std::to_string(e.vertical));
        EXPECT_EQ(t.cell(k, "leftButton"), std::to_string(e.left));
        EXPECT_EQ(t.cell(k, "rightButton"), std::to_string(e.right));
        EXPECT_GT(std::stol(t.cell(k, "portWrites")), 0);
        EXPECT_GT(std::stol(t.cell(k, "stores")), 0);
        // Two pages take turns on the screen.
        if (k >= 1) {
            EXPECT_NE(t.cell(k, "visiblePageOffset"), t.cell(k - 1, "visiblePageOffset"));
        }
        if (k >= 2) {
            EXPECT_EQ(t.cell(k, "visiblePageOffset"), t.cell(k - 2, "visiblePageOffset"));
        }
        EXPECT_TRUE(ts::fileExists(frameName(png.dir, static_cast<int>(k) + 1, "png")));
    }
    EXPECT_FALSE(ts::fileExists(frameName(png.dir, static_cast<int>(t.rows.size()) + 1, "png")));

    // The same state shows the same picture whichever page holds it; a zoom
    // step changes it.
    const ts::RgbImage f9 = ts::readPng(frameName(png.dir, 9, "png"));
    const ts::RgbImage f10 = ts::readPng(frameName(png.dir, 10, "png"));
    const ts::RgbImage f4 = ts::readPng(frameName(png.dir, 4, "png"));
    const ts::RgbImage f5 = ts::readPng(frameName(png.dir, 5, "png"));
    ASSERT_TRUE(f9.ok() && f10.ok() && f4.ok() && f5.ok());
    EXPECT_EQ(f9.width, 320);
    EXPECT_EQ(f9.height, 200);
    EXPECT_EQ(f9.rgb, f10.rgb);
    EXPECT_NE(f4.rgb, f5.rgb);

    // The palette indices: every lit pixel of frame k is in frame k's line
    // colour, and the logo is there.
    const CaptureRun pgm = runCapture({"--frames", "50", "--indices"}, movingScript, {"0.05"});
    ASSERT_EQ(pgm.result.status, 0) << pgm.result.err;
    ASSERT_EQ(pgm.table.rows, t.rows);
    for (size_t k = 0; k < std::size(movingFrames); ++k) {
        SCOPED_TRACE(testing::Message() << "frame " << k + 1);
        EXPECT_FALSE(ts::fileExists(frameName(pgm.dir, static_cast<int>(k) + 1, "png")));
        const ts::GreyImage img = ts::readPgm(frameName(pgm.dir, static_cast<int>(k) + 1, "pgm"));
        ASSERT_TRUE(img.ok());
        EXPECT_EQ(img.width, 320);
        EXPECT_EQ(img.height, 200);
        const int colour = std::stoi(pgm.table.cell(k, "lineColour"));
        int lit = 0, other = 0;
        for (uint8_t v : img.value) {
            if (v == colour) ++lit;
            else if (v != 0) ++other;
        }
        EXPECT_GT(lit, 500);
        EXPECT_EQ(other, 0);
    }
}

// The PNG's colour type and palette, read as libpng stores them.
struct PngHeader {
    int colourType = -1;
    int depth = 0;
    int paletteEntries = 0;
};
PngHeader readPngHeader(const std::string& path) {
    PngHeader h;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return h;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        h.colourType = png_get_color_type(png, info);
        h.depth = png_get_bit_depth(png, info);
        png_colorp colours = nullptr;
        png_get_PLTE(png, info, &colours, &h.paletteEntries);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return h;
}

TEST(CaptureRun, PicturesAreIndexedWithTheDacsPalette) {
    const CaptureRun r = runCapture({"--frames", "1"}, "", {"0.05"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const PngHeader h = readPngHeader(frameName(r.dir, 1, "png"));
    EXPECT_EQ(h.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(h.depth, 8);
    EXPECT_EQ(h.paletteEntries, 256);
    // The colours through the palette: the grey ramp the program loads, and
    // the logo in the line colour of viewDistance 500.
    const ts::RgbImage rgb = ts::readPng(frameName(r.dir, 1, "png"));
    ASSERT_TRUE(rgb.ok());
    int logo = 0;
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = rgb.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            const uint8_t grey33 = (33 << 2) | (33 >> 4);
            EXPECT_TRUE(p[0] == grey33 && p[1] == grey33 && p[2] == grey33) << x << "," << y;
            ++logo;
        }
    EXPECT_GT(logo, 500);
}

TEST(CaptureRun, OnlySomePicturesButEveryFrameInTheTable) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string script;
        int rows;
        std::vector<int> pictures;
    };
    const Case cases[] = {
        {"--every 3", {"--frames", "10", "--every", "3"}, "", 10, {3, 6, 9}},
        {"--last", {"--frames", "10", "--last"}, "", 10, {10}},
        {"--every 4 --last", {"--frames", "10", "--every", "4", "--last"}, "", 10, {4, 8, 10}},
        {"--every beyond the run", {"--frames", "5", "--every", "50"}, "", 5, {}},
        {"--last when the final key ends the run", {"--frames", "50", "--last"}, "2 mouse 600 20\n7 key\n9 key\n", 9,
         {9}},
        {"--every 2 --last ending on a multiple", {"--frames", "50", "--every", "2", "--last"}, "7 key\n8 key\n", 8,
         {2, 4, 6, 8}},
        {"--last, a key at the first poll: the note's frames only", {"--frames", "50", "--last"}, "1 key\n3 key\n", 3,
         {3}},
        {"--last at the frame limit in the final wait", {"--frames", "20", "--last"}, "5 key\n", 20, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaptureRun r = runCapture(c.options, c.script, {"0.05"});
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(r.table.rows.size(), static_cast<size_t>(c.rows));
        std::vector<int> pictures;
        for (int frame = 1; frame <= 60; ++frame)
            if (ts::fileExists(frameName(r.dir, frame, "png"))) pictures.push_back(frame);
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_NE(r.result.out.find("pictures written: " + std::to_string(c.pictures.size()) + "\n"),
                  std::string::npos)
            << r.result.out;
    }

    // The last picture is the one a run of every picture makes for that frame.
    const std::string script = "2 mouse 600 20\n4 mouse 100 150 right\n";
    const CaptureRun all = runCapture({"--frames", "8"}, script, {"0.05"});
    const CaptureRun last = runCapture({"--frames", "8", "--last"}, script, {"0.05"});
    ASSERT_EQ(all.result.status, 0) << all.result.err;
    ASSERT_EQ(last.result.status, 0) << last.result.err;
    EXPECT_EQ(last.table.rows, all.table.rows);
    EXPECT_EQ(ts::readText(frameName(last.dir, 8, "png")), ts::readText(frameName(all.dir, 8, "png")));
}

TEST(CaptureRun, NegativeStepTurnsTheOtherWay) {
    const CaptureRun r = runCapture({"--frames", "2"}, "2 mouse 320 40\n", {"--", "-1"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(r.table.rows.size(), 2u);
    // Right of the reference at frame 1, up at frame 2: each a step of -1.
    EXPECT_EQ(r.table.cell(0, "angle0"), g17(initialAngles[0] + -1.0));
    EXPECT_EQ(r.table.cell(0, "angle2"), g17(initialAngles[2]));
    EXPECT_EQ(r.table.cell(1, "angle0"), g17(initialAngles[0] + -1.0));
    EXPECT_EQ(r.table.cell(1, "angle2"), g17(initialAngles[2] + -1.0));
}

// How each run ends: the logo (or its refusal), what the emulated DOS ran,
// the final key or the frame limit in its wait, and the exit code.
TEST(CaptureRun, ExitPaths) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string script;
        std::vector<std::string> step;
        const char* summary;  // the lines from "ended:" to "frames written:"
    };
    const std::string note = "dos: ran C:\\COMMAND.COM \"/c ZOL.COM\" (length byte 10), return code 0\n"
                             "dos: ran C:\\ZOL.COM, run by the interpreter, return code 0\n";
    const Case cases[] = {
        {"argument above the limit", {}, "", {"0.3"}, "ended: refused argument\n*final key: none by frame 1, the frame limit\n"},
        {"argument zero, and the final key", {"--frames", "5"}, "3 key\n", {"0"},
         "ended: refused argument\n*final key: in frame 3\nexit code: 0\n"},
        {"no argument", {"--frames", "4"}, "", {}, "ended: refused argument\n*final key: none by frame 4, the frame limit\n"},
        {"-INF passes the check", {"--frames", "2"}, "", {"--", "-INF"},
         "ended: stopped after 2 frames\ndos: nothing run (the exit sequence did not begin)\n"},
        {"no mouse driver", {"--no-mouse"}, "1 key\n", {"0.05"}, "ended: no mouse driver\n*final key: in frame 1\nexit code: 0\n"},
        {"a refused argument comes before the mouse", {"--no-mouse"}, "", {"x"},
         "ended: refused argument\n*final key: none by frame 1, the frame limit\n"},
        {"key waiting at the first poll", {"--frames", "5"}, "1 key\n2 key\n", {"0.05"},
         "ended: key waiting in frame 1\n*final key: in frame 2\nexit code: 0\n"},
        {"key at frame 3", {"--frames", "5"}, "3 key\n5 key\n", {"0.05"},
         "ended: key waiting in frame 3\n*final key: in frame 5\nexit code: 0\n"},
        {"the key after the one that ends the logo, in the same frame, ends the final wait", {"--frames", "5"},
         "3 key x\n3 key y\n", {"0.05"}, "ended: key waiting in frame 3\n*final key: in frame 3\nexit code: 0\n"},
        {"keys the BIOS keeps out of its buffer end neither", {"--frames", "5"},
         "3 key Shift\n3 key F11\n3 key x\n3 key Shift\n3 key y\n3 key z\n", {"0.05"},
         "ended: key waiting in frame 3\n*final key: in frame 3\nexit code: 0\n"},
        {"none after the one that ends the logo but a Shift: a later key ends the wait", {"--frames", "6"},
         "3 key x\n3 key Shift\n5 key y\n", {"0.05"},
         "ended: key waiting in frame 3\n*final key: in frame 5\nexit code: 0\n"},
        {"key after the last frame", {"--frames", "3"}, "4 key\n", {"0.05"},
         "ended: stopped after 3 frames\ndos: nothing run (the exit sequence did not begin)\n"},
        {"default: one frame", {}, "", {"0.05"}, "ended: stopped after 1 frames\ndos: nothing run (the exit sequence did not begin)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaptureRun r = runCapture(c.options, c.script, c.step);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        std::string summary = c.summary;
        if (const size_t at = summary.find('*'); at != std::string::npos) summary.replace(at, 1, note);
        const size_t end = r.result.out.find("frames written:");
        ASSERT_NE(end, std::string::npos) << r.result.out;
        EXPECT_EQ(r.result.out.substr(0, end), summary);
        EXPECT_EQ(r.table.header.size(), 15u);
        EXPECT_NE(r.result.out.find("frames written: " + std::to_string(r.table.rows.size()) + "\n"), std::string::npos)
            << r.result.out;
    }
}

// The interpreter is the emulated DOS's own, whatever the host's COMSPEC
// says; it runs ZOL.COM, whose note is on the text screen's frames, cell
// for cell where the end screen has it, with the cursor where the end
// screen has the final key's echo, blinking every 16 frames.
TEST(CaptureRun, ExitSequenceShowsTheNoteFromTheEmulatedDosAndABlinkingCursor) {
    const std::string dir = ts::makeTempDir("comspec");
    const std::string fixture = dir + "/interpreter";
    ts::writeText(fixture, "#!/bin/sh\necho \"$@\" >> " + dir + "/ran\n");
    chmod(fixture.c_str(), 0755);
    const CaptureRun r = runCapture({"--frames", "40", "--indices"}, "", {"0.3"}, {{"COMSPEC=" + fixture}, {}});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_NE(r.result.out.find("dos: ran C:\\COMMAND.COM \"/c ZOL.COM\""), std::string::npos) << r.result.out;
    EXPECT_FALSE(ts::fileExists(dir + "/ran"));
    ASSERT_EQ(r.table.rows.size(), 40u);
    const ts::EndScreen& end = ts::EndScreen::expected();
    // The cursor is the underline of rows 13 and 14 of its cell; nothing
    // comes after it.
    const ts::EndScreen::Rows on = end.rows({{"key", "_"}, {"then", ""}}), off = end.rows({{"key", " "}, {"then", ""}});
    ASSERT_EQ(on.error + off.error, "");
    const ts::EndScreen::Place key = on.places.at("key");
    std::vector<bool> cursor;
    for (int frame = 1; frame <= 40; ++frame) {
        const ts::GreyImage text = ts::readPgm(frameName(r.dir, frame, "pgm"));
        ASSERT_TRUE(text.ok());
        ASSERT_EQ(text.width, 720);
        ASSERT_EQ(text.height, 400);
        auto lit = [&](int x0, int y0, int w, int h) {
            int n = 0;
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) n += text.value[static_cast<size_t>(y) * 720 + x] != 0;
            return n;
        };
        cursor.push_back(lit(key.column * 9, key.row * 16 + 13, 9, 2) == 18);
        const std::vector<std::string> ink =
            ts::inkOfPicture(720, 400, [&](int x, int y) { return text.value[static_cast<size_t>(y) * 720 + x] != 0; });
        EXPECT_TRUE(ts::sameRows(ink, ts::inkOf((cursor.back() ? on : off).rows))) << "frame " << frame;
    }
    // Runs of 8 frames with the cursor and 8 without (the first and last
    // runs cut by the run's ends).
    std::vector<int> runs{1};
    for (size_t i = 1; i < cursor.size(); ++i) {
        if (cursor[i] == cursor[i - 1]) ++runs.back();
        else runs.push_back(1);
    }
    ASSERT_GE(runs.size(), 4u);
    for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 8) << i;
}

TEST(CaptureRun, BadCommandLinesAndScriptsAreRefusedWithStatus2) {
    const std::string dir = ts::makeTempDir("bad");
    ts::writeText(dir + "/bad.txt", "1 key\n2 wiggle\n");
    struct Case {
        std::vector<std::string> args;
        const char* inError;
        bool usage;  // an error on the command line: where the usage is follows it
    };
    const Case cases[] = {
        {{"0.05"}, "--out", true},
        {{"--out", dir, "-1"}, "unknown option '-1'", true},
        {{"--frames", "0", "--out", dir, "0.05"}, "--frames", true},
        {{"--out", dir, "--input", dir + "/missing.txt", "0.05"}, "missing.txt", false},
        {{"--out", dir, "--input", dir + "/bad.txt", "0.05"}, "bad.txt: line 2:", false},
        {{"--out", dir, "0.05", "--frames", "3"}, "options come before STEP: '--frames'", true},
        {{"--out", dir, "--input", "/dev/zero", "0.05"}, "/dev/zero: line 1: longer than 4096 characters", false},
        {{"--out", dir, "--input", dir, "0.05"}, "is a directory", false},
        {{"--out", dir, "--input", dir + "/huge.txt", "0.05"}, "huge.txt: line 1: unknown command 'hhhh", false},
        {{"--out", dir, "--input", dir + "/long.txt", "0.05"}, "long.txt: line 2: longer than 4096", false},
        {{"--out", dir, "--input", dir + "/large.txt", "0.05"}, "large.txt: longer than 64 MiB", false},
    };
    ts::writeText(dir + "/huge.txt", "1 " + std::string(4000, 'h') + "\n");
    ts::writeText(dir + "/long.txt", "1 key\n2 " + std::string(10'000'000, 'l') + "\n");
    ts::writeText(dir + "/large.txt", "");
    std::filesystem::resize_file(dir + "/large.txt", (64u << 20) + 1);  // sparse: no disk taken
    for (const Case& c : cases) {
        std::vector<std::string> argv{capture};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ts::Result r = ts::run(argv);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.inError), std::string::npos);
        EXPECT_LT(r.err.size(), 2000u);
        EXPECT_EQ(r.err.find("usage: zol3d-capture"), std::string::npos) << "the whole usage";
        const std::string tryLine = "\nTry 'zol3d-capture --help' for more information.\n";
        const bool endsWithTry = r.err.size() > tryLine.size() && r.err.ends_with(tryLine);
        EXPECT_EQ(endsWithTry, c.usage);
        // One line of its own before it, or the one line alone.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.usage ? 2 : 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(ts::fileExists(dir + "/frames.tsv"));
    }
}

// Standard output full: the summary, the usage of --help and the version
// line are each status 1 with a message.
TEST(CaptureRun, StandardOutputThatCannotBeWrittenFails) {
    const std::string dir = ts::makeTempDir("full");
    const std::vector<std::vector<std::string>> commands{{"--out", dir, "0.05"}, {"--help"}, {"--version"}};
    const char* const messages[] = {"cannot write the summary to standard output: No space left on device",
                                    "cannot write to standard output: No space left on device",
                                    "cannot write to standard output: No space left on device"};
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i][0]);
        std::vector<std::string> argv{capture};
        argv.insert(argv.end(), commands[i].begin(), commands[i].end());
        pid_t pid = ts::spawn(argv, {}, "/dev/full", dir + "/err");
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_TRUE(ts::waitFor(pid, std::chrono::seconds(60), status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(ts::readText(dir + "/err").find(messages[i]), std::string::npos) << ts::readText(dir + "/err");
    }
}

TEST(CaptureRun, EarlierPicturesInTheFolderAreRemoved) {
    const std::string dir = ts::makeTempDir("stale");
    const std::vector<std::string> stale{"frame-0001.png", "frame-0003.png", "frame-0007.pgm", "frame-12345.png"};
    const std::vector<std::string> kept{"frame-01.png", "frame-0001.png.txt", "notes.txt", "frame-abcd.png",
                                        "Frame-0004.png", "frame-0005.jpg"};
    for (const std::string& name : stale) ts::writeText(dir + "/" + name, "old");
    for (const std::string& name : kept) ts::writeText(dir + "/" + name, "mine");
    std::filesystem::create_directory(dir + "/frame-0006.png");  // not a picture of ours
    const ts::Result r = ts::run({capture, "--frames", "2", "--out", dir, "0.05"}, {{}, {"COMSPEC"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ts::readText(dir + "/frame-0001.png"), "old");
    EXPECT_TRUE(ts::fileExists(dir + "/frame-0002.png"));
    for (const std::string& name : stale) {
        if (name != "frame-0001.png") {
            EXPECT_FALSE(ts::fileExists(dir + "/" + name)) << name;
        }
    }
    for (const std::string& name : kept) EXPECT_EQ(ts::readText(dir + "/" + name), "mine") << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/frame-0006.png"));
}

TEST(CaptureRun, AScriptOfAMillionLines) {
    // Commands for frames after the run, and at the end the one that counts.
    std::string script;
    script.reserve(25'000'000);
    for (int i = 0; i < 1'000'000; ++i) script += std::to_string(100 + i) + " mouse 1 2 left\n";
    script += "2 mouse 600 20\n";
    const CaptureRun r = runCapture({"--frames", "3", "--last"}, script, {"0.05"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(r.table.rows.size(), 3u);
    EXPECT_EQ(r.table.cell(1, "horizontal"), "600");
    EXPECT_EQ(r.table.cell(1, "vertical"), "20");
    EXPECT_EQ(r.table.cell(2, "leftButton"), "0");
}

}  // namespace

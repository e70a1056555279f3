// ZOL3D.COM in DOSBox under Xvfb, checked against the native build.
//
// DOSBox's VGA, BIOS, DOS, command interpreter and mouse driver are an
// implementation nobody here wrote: its screenshots must match, index for
// index, what zol3d-capture gives on our emulated PC for the same state.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "tests/common/end_screen.h"
#include "tests/dos/dosbox.h"
#include "tests/dos/memory_needs.h"

using dosbox::Seconds;
using dosbox::Session;
using dosbox::Xvfb;
using testsupport::IndexedImage;
using testsupport::RgbImage;
namespace ts = testsupport;

namespace {

constexpr int width = 320;
constexpr int height = 200;

// The fixtures' files, kept in the session's drive.
const char* const markFile = "MARK.TXT";
const char* const resultFile = "RC.TXT";

// zol3d-capture of STEP for frames frames with the script; the indices of
// the last frame, and its RGB picture.
struct Expected {
    IndexedImage indices;
    RgbImage colours;
};

std::string frameName(int frame, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.%s", frame, extension);
    return name;
}

::testing::AssertionResult capture(const std::string& step, int frames, const std::string& script,
                                   std::vector<int> wanted, std::vector<Expected>& out) {
    const std::string dir = ts::makeTempDir("capture");
    const std::string scriptPath = dir + "/input.txt";
    ts::writeText(scriptPath, script);
    for (bool indices : {true, false}) {
        std::vector<std::string> argv = {ZOL_CAPTURE, "--frames", std::to_string(frames), "--input", scriptPath};
        if (indices) argv.push_back("--indices");
        argv.insert(argv.end(), {"--out", dir + (indices ? "/i" : "/c"), "--", step});
        const ts::Result r = ts::run(argv);
        if (r.status != 0) {
            return ::testing::AssertionFailure() << "zol3d-capture failed: " << r.out << r.err;
        }
    }
    out.clear();
    for (int frame : wanted) {
        Expected e{ts::readPgm(dir + "/i" + frameName(frame, "pgm")), ts::readPng(dir + "/c" + frameName(frame, "png"))};
        if (!e.indices.ok() || !e.colours.ok()) {
            return ::testing::AssertionFailure() << e.indices.error << e.colours.error;
        }
        out.push_back(std::move(e));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return ::testing::AssertionSuccess();
}

// The number of pixels whose index differs, with the first few listed.
std::string indexDifferences(const IndexedImage& shot, const IndexedImage& expected, int& count) {
    std::ostringstream s;
    count = 0;
    if (shot.width != expected.width || shot.height != expected.height) {
        count = -1;
        s << "size " << shot.width << " x " << shot.height << " instead of " << expected.width << " x "
          << expected.height;
        return s.str();
    }
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.at(x, y) != expected.at(x, y)) {
                if (count < 8) {
                    s << " (" << x << "," << y << "): " << int(shot.at(x, y)) << " not " << int(expected.at(x, y));
                }
                ++count;
            }
        }
    }
    return s.str();
}

// Takes screenshots until one of 320 x 200 matches expected index for index;
// false (with the last difference) when none does within the time. The time
// starts once a screenshot shows the 320 x 200 mode: how long DOSBox takes
// to start, run its autoexec and reach the program's mode 13h depends on how
// busy the machine is, and has a limit of its own.
::testing::AssertionResult awaitPicture(Session& session, const Expected& expected, IndexedImage& shot,
                                        Seconds timeout = Seconds(30), Seconds toMode13h = dosbox::toProgramLimit) {
    auto deadline = dosbox::Clock::now() + toMode13h;
    bool inMode13h = false;
    std::string last = "no screenshot";
    do {
        std::string path = session.screenshot();
        if (path.empty()) return ::testing::AssertionFailure() << session.error();
        shot = ts::readIndexedPng(path);
        if (!shot.ok()) {
            last = shot.error;
            continue;
        }
        if (!inMode13h && shot.width == width && shot.height == height) {
            inMode13h = true;
            deadline = dosbox::Clock::now() + timeout;
        }
        int count = 0;
        std::string differences = indexDifferences(shot, expected.indices, count);
        if (count == 0) return ::testing::AssertionSuccess();
        last = path + ": " + std::to_string(count) + " pixels differ:" + differences;
    } while (dosbox::Clock::now() < deadline);
    return ::testing::AssertionFailure() << last;
}

// The screenshot's palette, pixel by pixel, gives the capture's colours, and
// as a whole is the BIOS's mode 13h table with the grey ramp over entries 1
// to 66 (the DAC keeps 6 bits: 64, 65, 66 show as 0, 1, 2).
void expectColours(const IndexedImage& shot, const Expected& expected) {
    int wrongPixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& colour = shot.palette[shot.at(x, y)];
            const uint8_t* want = expected.colours.at(x, y);
            if (!std::equal(colour.begin(), colour.end(), want) && wrongPixels++ < 4) {
                ADD_FAILURE() << "pixel (" << x << "," << y << ") index " << int(shot.at(x, y)) << " shows "
                              << int(colour[0]) << "," << int(colour[1]) << "," << int(colour[2]);
            }
        }
    }
    EXPECT_EQ(wrongPixels, 0);
    auto widen = [](int v) { return uint8_t((v << 2) | (v >> 4)); };
    for (int n = 0; n < 256; ++n) {
        std::array<uint8_t, 3> want;
        if (n >= 1 && n <= 66) {
            uint8_t level = widen(n & 63);
            want = {level, level, level};
        } else {
            const auto& bios = emu::defaultPalette()[size_t(n)];
            want = {widen(bios[0]), widen(bios[1]), widen(bios[2])};
        }
        EXPECT_EQ(shot.palette[size_t(n)], want) << "palette entry " << n;
    }
}

// RC.BAT, which a session's batch lines call right after a program
// (exitCodeLine): it writes the program's exit code to RC.TXT as a decimal
// number and a CR LF. A batch file reaches the code only through "if
// errorlevel N", true for a code of N or more, so it asks for every N from
// 1 to 255 in turn, the last true one setting the variable. (Two lines "if
// errorlevel 1 echo nonzero>RC.TXT" and "if not errorlevel 1 echo
// zero>RC.TXT" would not do: DOSBox opens an IF line's redirection whether
// or not the condition holds, so the second line empties the file the first
// wrote. 255 lines are also more than the autoexec section holds.) Each line
// begins with @, so that the caller's echo stays as it was.
std::string exitCodeBatch() {
    std::string batch = "@set ZOLRC=0\r\n";
    for (int code = 1; code <= 255; ++code) {
        batch += "@if errorlevel " + std::to_string(code) + " set ZOLRC=" + std::to_string(code) + "\r\n";
    }
    return batch + "@echo %ZOLRC%>" + resultFile + "\r\n@set ZOLRC=\r\n";
}

const char* const exitCodeBatchName = "RC.BAT";
const char* const exitCodeLine = "call RC.BAT";

// Waits for RC.TXT's line and holds it to the exit code wanted: when the
// code is another, "PROGRAM ended with N".
::testing::AssertionResult awaitExitCode(const Session& session, int wanted, const std::string& program = "ZOL3D.COM",
                                         Seconds timeout = Seconds(30)) {
    std::string text;
    const bool written = ts::waitUntil(
        [&] {
            text = ts::readText(session.path(resultFile));
            return text.find('\n') != std::string::npos;
        },
        timeout);
    if (!written) {
        return ::testing::AssertionFailure() << "no exit code of " << program << " in " << resultFile << " within "
                                             << timeout.count() << " s: '" << text << "'";
    }
    std::smatch m;
    if (!std::regex_match(text, m, std::regex("([0-9]{1,3})\r\n"))) {
        return ::testing::AssertionFailure() << resultFile << " holds '" << text << "', not an exit code";
    }
    if (std::stoi(m[1]) != wanted) return ::testing::AssertionFailure() << program << " ended with " << m[1];
    return ::testing::AssertionSuccess();
}

// The batch lines that run ZOL3D.COM with the command tail and record its
// exit code; VIDLOG.COM records the video modes set from then on.
std::vector<std::string> programLines(const std::string& prelude, const std::string& tail) {
    std::vector<std::string> lines = {"@echo off", "VIDLOG.COM"};
    if (!prelude.empty()) lines.push_back(prelude);
    lines.push_back("ZOL3D.COM" + tail);
    lines.push_back(exitCodeLine);
    // Holds the screen for a look at the final wait's echo.
    lines.push_back("pause");
    return lines;
}

class DosBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << x.error();
        session.copyIn(ZOL3D_COM, "ZOL3D.COM");
        session.copyIn(MARK_ZOL_COM, "ZOL.COM");
        session.copyIn(VIDLOG_COM, "VIDLOG.COM");
        session.copyIn(NOMOUSE_COM, "NOMOUSE.COM");
        session.copyIn(NODRIVER_COM, "NODRIVER.COM");
        session.writeFile(exitCodeBatchName, exitCodeBatch());
    }

    // The mark the fixture ZOL.COM left, once it is there.
    std::string awaitMark() {
        std::string text;
        ts::waitUntil(
            [&] {
                text = ts::readText(session.path(markFile));
                return text.find("key") != std::string::npos && text.back() == '\n';
            },
            Seconds(30));
        return text;
    }

    // After the mark: the program waits for a new key; one key ends it with
    // exit code 0, its echo where the end screen has it (the cursor the exit
    // sequence set), and the batch file goes on.
    void expectFinalWaitAndExitZero() {
        // Still waiting a while after the sibling ran: the key that ended the
        // display did not satisfy the final wait.
        EXPECT_FALSE(ts::waitUntil([&] { return ts::fileExists(session.path(resultFile)); }, Seconds(1.5)))
            << "the program ended without a new key";
        ASSERT_TRUE(session.running());
        ASSERT_TRUE(session.key("q"));
        ASSERT_TRUE(awaitExitCode(session, 0)) << session.log();
        expectEndScreen("q");
        ASSERT_TRUE(session.key("space"));
        EXPECT_TRUE(session.waitExit(Seconds(30)));
    }

    // The text mode in the screenshot: 80 x 25 cells (of 8 x 16 pixels on a
    // VGA, 8 x 14 on an EGA, 9 x 14 on a Hercules card), showing the end
    // screen with `top` in place of ZOL.COM's note: the fixture ZOL.COM's
    // sample "q" of the letter typed at the final wait, or nothing where
    // another program stood in for the interpreter. The echo of the final
    // 'q' is where the end screen has it, and after it comes whatever the
    // batch file has written since (pause's line). A cell shows a glyph
    // where the end screen has a character and is blank where it has none,
    // and cells of the same character show the same glyph.
    void expectEndScreen(const std::string& top) {
        const ts::EndScreen::Rows want =
            ts::EndScreen::expected().rows({{"note", top}, {"key", "q"}, {"then", ts::EndScreen::anything}});
        ASSERT_EQ(want.error, "");
        std::string path = session.screenshot();
        ASSERT_FALSE(path.empty()) << session.error();
        const IndexedImage shot = ts::readIndexedPng(path);
        ASSERT_TRUE(shot.ok()) << shot.error;
        ASSERT_EQ(shot.width % 80, 0) << shot.width;
        ASSERT_EQ(shot.height % 25, 0) << shot.height;
        const int w = shot.width / 80, h = shot.height / 25;
        auto cell = [&](int row, int column) {
            std::vector<uint8_t> pixels;
            for (int py = h * row; py < h * row + h; ++py) {
                for (int px = w * column; px < w * column + w; ++px) pixels.push_back(shot.at(px, py));
            }
            return pixels;
        };
        // A cell that the end screen has blank, for what blank looks like.
        ASSERT_EQ(want.rows[10].size(), 0u);
        const std::vector<uint8_t> blank = cell(10, 40);
        std::vector<std::string> seen;
        std::map<char, std::pair<int, int>> firstOf;  // the first cell of each character
        for (int row = 0; row < 25; ++row) {
            std::string ink;
            for (int column = 0; column < 80; ++column) {
                ink += cell(row, column) == blank ? ' ' : '#';
                const std::string& wanted = want.rows[static_cast<size_t>(row)];
                const char c = static_cast<size_t>(column) < wanted.size() ? wanted[static_cast<size_t>(column)] : ' ';
                if (c == ' ' || c == ts::EndScreen::anyCell) continue;
                const auto [first, inserted] = firstOf.try_emplace(c, row, column);
                if (!inserted) {
                    EXPECT_EQ(cell(row, column), cell(first->second.first, first->second.second))
                        << "'" << c << "' at row " << row << ", column " << column << " unlike at row "
                        << first->second.first << ", column " << first->second.second;
                }
            }
            seen.push_back(ink.substr(0, ink.find_last_not_of(' ') + 1));
        }
        EXPECT_TRUE(ts::sameRows(seen, ts::inkOf(want.rows)));
    }

    Xvfb x;
    Session session;
};

class DosBoxIdleTest : public DosBoxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DosBoxIdleTest, LogoMatchesTheNativePictureAndPalette) {
    // Left alone, the logo takes its first-frame step (the mouse driver's
    // reset position is right of the horizontal reference) and then shows
    // the same picture in every frame.
    const std::string step = GetParam();
    std::vector<Expected> expected;
    ASSERT_TRUE(capture(step, 3, "", {3}, expected));
    ASSERT_TRUE(session.start(x, programLines("", " " + step))) << session.error() << session.log();
    IndexedImage shot;
    ASSERT_TRUE(awaitPicture(session, expected[0], shot));
    expectColours(shot, expected[0]);
    // Later frames are the same picture.
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(awaitPicture(session, expected[0], shot, Seconds(0)));
    }
    ASSERT_TRUE(session.key("space"));
    EXPECT_EQ(awaitMark(), "modes 13 03\r\nmode 03\r\nkey 3920\r\n");
    expectFinalWaitAndExitZero();
}

// The usual step, the largest accepted, a negative one, and one whose angle
// lies far outside one turn. Not -INF: after its first step every projected
// coordinate is a NaN, which the program turns into -32768 as a real 387's
// integer store does, so the native build (like a 387) draws every line
// off the page and lights no pixel; DOSBox's FPU, which works in doubles,
// lets one pixel through at (178, 99). Ours is the 387's behaviour and is
// kept; the native picture is checked in the program test.
INSTANTIATE_TEST_SUITE_P(Steps, DosBoxIdleTest, ::testing::Values("0.05", "0.29", "-1", "-12345.678"));

TEST_F(DosBoxTest, MouseTurnsAndButtonsZoomLikeTheNativeBuild) {
    // Each stage leaves a state that no longer changes, whatever the exact
    // readings: one step per axis for a move (right and down, then left and
    // up), the left button held until the zoom stops at 707, the right until
    // it stops at -4. The capture replays the same stages with readings of
    // the same directions.
    const std::string script =
        "1 mouse 320 100\n"
        "3 mouse 500 150\n"
        "5 mouse 200 50\n"
        "7 mouse 200 50 left\n"
        "40 mouse 200 50 right\n"
        "130 mouse 200 50\n";
    std::vector<Expected> expected;
    ASSERT_TRUE(capture("0.05", 132, script, {2, 4, 6, 39, 129, 132}, expected));
    // Every stage but the release changes the picture, so that a stage whose
    // effect DOSBox missed cannot pass for the one before it.
    for (size_t i = 1; i + 1 < expected.size(); ++i) {
        int count = 0;
        indexDifferences(expected[i].indices, expected[i - 1].indices, count);
        ASSERT_GT(count, 0) << "stage " << i << " shows the same picture as the one before";
    }
    ASSERT_TRUE(session.start(x, programLines("", " 0.05"))) << session.error() << session.log();
    IndexedImage shot;
    ASSERT_TRUE(awaitPicture(session, expected[0], shot)) << "at rest";
    int w = 0, h = 0;
    ASSERT_TRUE(session.windowSize(w, h));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    ASSERT_TRUE(session.mouseMove(250, 150));
    ASSERT_TRUE(awaitPicture(session, expected[1], shot)) << "after the move right and down";
    ASSERT_TRUE(session.mouseMove(100, 50));
    ASSERT_TRUE(awaitPicture(session, expected[2], shot)) << "after the move left and up";
    ASSERT_TRUE(session.mouseDown(1));
    ASSERT_TRUE(awaitPicture(session, expected[3], shot)) << "left button held";
    ASSERT_TRUE(session.mouseUp(1));
    ASSERT_TRUE(session.mouseDown(3));
    ASSERT_TRUE(awaitPicture(session, expected[4], shot)) << "right button held";
    ASSERT_TRUE(session.mouseUp(3));
    ASSERT_TRUE(awaitPicture(session, expected[5], shot)) << "released";
    expectColours(shot, expected[5]);
    ASSERT_TRUE(session.key("space"));
    EXPECT_EQ(awaitMark(), "modes 13 03\r\nmode 03\r\nkey 3920\r\n");
    expectFinalWaitAndExitZero();
}

TEST_F(DosBoxTest, KeyEndsInTextModeAfterTheSiblingWithExitCodeZero) {
    std::vector<Expected> expected;
    ASSERT_TRUE(capture("0.05", 3, "", {3}, expected));
    ASSERT_TRUE(session.start(x, programLines("", " 0.05"))) << session.error() << session.log();
    IndexedImage shot;
    ASSERT_TRUE(awaitPicture(session, expected[0], shot));
    ASSERT_TRUE(session.key("a"));
    // The sibling ran after the BIOS text mode call, the unchained mode's
    // 13h call the only one before it, and the key that ended the display
    // still waiting for it ('a', scan code 1Eh).
    EXPECT_EQ(awaitMark(), "modes 13 03\r\nmode 03\r\nkey 1E61\r\n");
    expectFinalWaitAndExitZero();
}

// The exit code as the tests learn it, of a program made for each code
// (mov ax, 4C00h + code; int 21h): the code itself, and for a code that is
// not the one wanted "PROGRAM ended with N" at once, rather than a wait
// that runs out.
TEST_F(DosBoxTest, ExitCodeOfTheProgramIsRecordedAndNamed) {
    for (const int code : {0, 1, 9, 10, 99, 100, 137, 255}) {
        SCOPED_TRACE("exit code " + std::to_string(code));
        Session run;
        run.writeFile(exitCodeBatchName, exitCodeBatch());
        run.writeFile("CODE.COM", std::string{'\xB8', static_cast<char>(code), '\x4C', '\xCD', '\x21'});
        // pause holds DOSBox open until its window has been found.
        ASSERT_TRUE(run.start(x, {"@echo off", "CODE.COM", exitCodeLine, "pause"})) << run.error() << run.log();
        ASSERT_TRUE(awaitExitCode(run, code, "CODE.COM", dosbox::toProgramLimit)) << run.log();
        if (code != 0) {
            const ::testing::AssertionResult asZero = awaitExitCode(run, 0, "CODE.COM");
            EXPECT_FALSE(asZero);
            EXPECT_EQ(std::string(asZero.message()), "CODE.COM ended with " + std::to_string(code));
        }
        ASSERT_TRUE(run.key("space"));
        EXPECT_TRUE(run.waitExit(Seconds(30))) << run.log();
    }
}

struct EarlyExit {
    const char* name;
    const char* prelude;
    const char* tail;
    const char* machine = "";   // DOSBox's machine type, when not the usual VGA
    const char* modeAfter = "03";  // the mode the BIOS reports after the text mode call
};

void PrintTo(const EarlyExit& c, std::ostream* out) { *out << c.name; }

class DosBoxEarlyExitTest : public DosBoxTest, public ::testing::WithParamInterface<EarlyExit> {};

TEST_P(DosBoxEarlyExitTest, EndsThroughTheExitSequenceWithoutAGraphicsMode) {
    const EarlyExit& c = GetParam();
    ASSERT_TRUE(session.start(x, programLines(c.prelude, c.tail), c.machine)) << session.error() << session.log();
    // Only the text mode call of the exit sequence, and no key waiting.
    EXPECT_EQ(awaitMark(), std::string("modes 03\r\nmode ") + c.modeAfter + "\r\nkey none\r\n") << session.log();
    expectFinalWaitAndExitZero();
}

// On an adapter that is no VGA, the program ends the same way as without a
// mouse driver: its display routines would wait for a retrace there forever
// (an EGA's BIOS does not know the call that names a VGA, and a Hercules
// card's Input Status port reads FFh).
INSTANTIATE_TEST_SUITE_P(Cases, DosBoxEarlyExitTest,
                         ::testing::Values(EarlyExit{"RefusedStep", "", " 0.3"},
                                           EarlyExit{"MissingArgument", "", ""},
                                           EarlyExit{"MouseResetAnswersNone", "NODRIVER.COM", " 0.05"},
                                           EarlyExit{"NoMouseDriverVector", "NOMOUSE.COM", " 0.05"},
                                           EarlyExit{"Ega", "", " 0.05", "ega"},
                                           EarlyExit{"Hercules", "", " 0.05", "hercules", "07"}),
                         [](const ::testing::TestParamInfo<EarlyExit>& param) { return std::string(param.param.name); });

TEST_F(DosBoxTest, ReleaseArchiveRunsAsUnpacked) {
    // The archive's ZOL3D.COM and ZOL.COM in place of the build's and the
    // fixture's, unpacked by CMake's libarchive as any unzipper would.
    for (const char* name : {"ZOL3D.COM", "ZOL.COM"}) std::filesystem::remove(session.path(name));
    const ts::Result unpacked =
        ts::run({CMAKE_COMMAND_PATH, "-E", "chdir", session.drive(), CMAKE_COMMAND_PATH, "-E", "tar", "xf", DOS_ZIP});
    ASSERT_EQ(unpacked.status, 0) << unpacked.out << unpacked.err;
    ASSERT_TRUE(ts::fileExists(session.path("README.TXT")));
    std::vector<Expected> expected;
    ASSERT_TRUE(capture("0.05", 3, "", {3}, expected));
    // NOTE.TXT: what ZOL.COM writes by itself. With ZOL3D's standard output
    // in OUT.TXT, the ZOL.COM that its exit sequence runs writes there.
    ASSERT_TRUE(session.start(x, programLines("ZOL.COM >NOTE.TXT", " 0.05 >OUT.TXT"))) << session.error() << session.log();
    IndexedImage shot;
    ASSERT_TRUE(awaitPicture(session, expected[0], shot));
    // The first key ends the display; those that come before the final wait
    // are flushed by it, so keys go on until one ends the program.
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
        ASSERT_TRUE(session.key("space"));
        ended = ts::waitUntil([&] { return ts::fileExists(session.path(resultFile)); }, Seconds(1.5));
    }
    ASSERT_TRUE(ended) << session.log();
    ASSERT_TRUE(awaitExitCode(session, 0)) << session.log();
    // Both files hold ZOL.COM's note, byte for byte; OUT.TXT may have the
    // final key's echo (a space) after it, which DOSBox writes to the
    // screen rather than to standard output.
    const std::string note = ts::EndScreen::expected().written("note");
    EXPECT_EQ(ts::readText(session.path("NOTE.TXT")), note);
    const std::string out = ts::readText(session.path("OUT.TXT"));
    EXPECT_TRUE(out == note || out == note + " ") << out;
    ASSERT_TRUE(session.key("space"));
    EXPECT_TRUE(session.waitExit(Seconds(30)));
}

// ---- short of memory --------------------------------------------------------

// BLOCK.COM's line: the block in paragraphs and the command tail; false
// when the file is not there (yet) or not complete.
bool readBlockLine(const std::string& path, unsigned& block, std::string& tail) {
    const std::string text = ts::readText(path);
    std::smatch m;
    if (!std::regex_match(text, m, std::regex("block ([0-9A-F]{4}) tail \\[(.*)\\]\r\n"))) return false;
    block = unsigned(std::stoul(m[1], nullptr, 16));
    tail = m[2];
    return true;
}

// The lines of a file of CR LF lines other than LOADFIX's own
// ("N kb allocated." and "N kb freed.").
std::vector<std::string> linesBesidesLoadfix(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!std::regex_match(line, std::regex("[0-9]+ kb (allocated|freed)\\."))) lines.push_back(line);
    }
    return lines;
}

// DOSBox with no upper, extended or expanded memory, so that LOADFIX takes
// conventional memory away kilobyte by kilobyte; the block a program gets
// shrinks by 64 paragraphs with each. The batch files of the survey and of
// the cases have the same environment up to the run, and BLOCK.COM's name
// is as long as ZOL3D.COM's, so that DOS's copy of the environment (which
// ends with the program's path) takes the same room before each.
const char* const conventionalOnly = "[dos]\nxms=false\nems=false\numb=false\n";

std::vector<std::string> memoryPrelude() {
    return {"@echo off", "VIDLOG.COM", "set COMSPEC=C:\\BLOCK.COM"};
}

enum class Shortage { None, Stack, ExitSequence };

struct MemoryCase {
    const char* name;
    Shortage shortage;
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

class DosBoxMemoryTest : public DosBoxTest, public ::testing::WithParamInterface<MemoryCase> {
protected:
    // The block BLOCK.COM gets under LOADFIX -1, measured once.
    unsigned surveyBlock() {
        static unsigned block = 0;
        if (block == 0) {
            Session survey;
            survey.copyIn(VIDLOG_COM, "VIDLOG.COM");
            survey.copyIn(BLOCK_COM, "BLOCK.COM");
            std::vector<std::string> lines = memoryPrelude();
            lines.push_back("LOADFIX -1 BLOCK.COM >NUL");
            EXPECT_TRUE(survey.start(x, lines, "", conventionalOnly)) << survey.error() << survey.log();
            EXPECT_TRUE(survey.waitExit(Seconds(30))) << survey.log();
            std::string tail;
            EXPECT_TRUE(readBlockLine(survey.path("BLOCK.TXT"), block, tail))
                << ts::readText(survey.path("BLOCK.TXT")) << survey.log();
        }
        return block;
    }
};

// The LOADFIX size that leaves the case's block: the least that holds the
// program with its stack; one kilobyte less, too little for the stack but
// enough for the exit sequence; and the most that is too little for the
// exit sequence, so long as DOS still loads the file into it.
TEST_P(DosBoxMemoryTest, RunsOrRefusesByTheBlockItGets) {
    const MemoryCase& c = GetParam();
    session.copyIn(BLOCK_COM, "BLOCK.COM");
    dosmemory::MemoryNeeds needs;
    ASSERT_TRUE(dosmemory::memoryNeeds(ZOL3D_COM, needs));
    const unsigned first = surveyBlock();
    ASSERT_GT(first, needs.run);
    unsigned kilobytes = 1 + (first - needs.run) / 64;
    if (c.shortage == Shortage::Stack) kilobytes += 1;
    if (c.shortage == Shortage::ExitSequence) kilobytes = 2 + (first - needs.exitSequence) / 64;
    const unsigned expectedBlock = first - 64 * (kilobytes - 1);
    if (c.shortage == Shortage::ExitSequence && expectedBlock < needs.load) {
        GTEST_SKIP() << "no LOADFIX size leaves a block between " << needs.load << " and " << needs.exitSequence
                     << " paragraphs";
    }
    SCOPED_TRACE("LOADFIX -" + std::to_string(kilobytes) + ", a block of " + std::to_string(expectedBlock) +
                 " paragraphs; ZOL3D.COM runs in " + std::to_string(needs.run) + ", its exit sequence in " +
                 std::to_string(needs.exitSequence));

    std::vector<Expected> expected;
    if (c.shortage == Shortage::None) {
        ASSERT_TRUE(capture("0.05", 3, "", {3}, expected));
    }
    const std::string loadfix = "LOADFIX -" + std::to_string(kilobytes) + " ";
    std::vector<std::string> lines = memoryPrelude();
    lines.insert(lines.end(), {loadfix + "BLOCK.COM >NUL", "ren BLOCK.TXT FREE.TXT", loadfix + "ZOL3D.COM 0.05 >OUT.TXT",
                               exitCodeLine,
                               "set COMSPEC=Z:\\COMMAND.COM", "ZOL.COM >NUL", "pause"});
    ASSERT_TRUE(session.start(x, lines, "", conventionalOnly)) << session.error() << session.log();

    if (c.shortage == Shortage::None) {
        IndexedImage shot;
        ASSERT_TRUE(awaitPicture(session, expected[0], shot));
        ASSERT_TRUE(session.key("space"));
    } else if (c.shortage == Shortage::Stack) {
        // The exit sequence gave back what it does not need: the stand-in
        // interpreter loaded and ran with ZOL.COM's command.
        unsigned block = 0;
        std::string tail;
        // BLOCK.TXT of the first BLOCK.COM, the survey of the free block,
        // is there until the batch file renames it; only after that is a
        // BLOCK.TXT the interpreter's.
        ASSERT_TRUE(ts::waitUntil([&] { return ts::fileExists(session.path("FREE.TXT")); }, dosbox::toProgramLimit))
            << session.log();
        ASSERT_TRUE(ts::waitUntil([&] { return readBlockLine(session.path("BLOCK.TXT"), block, tail); }, Seconds(30)))
            << "the exit sequence ran no interpreter: " << ts::readText(session.path("BLOCK.TXT")) << session.log();
        EXPECT_EQ(tail, "/c ZOL.COM");
    }
    if (c.shortage != Shortage::ExitSequence) {
        // The final wait: nothing goes on until a key.
        EXPECT_FALSE(ts::waitUntil([&] { return ts::fileExists(session.path(resultFile)); }, Seconds(1.5)))
            << "the program ended without a new key";
        ASSERT_TRUE(session.running());
        ASSERT_TRUE(session.key("q"));
    }
    ASSERT_TRUE(awaitExitCode(session, 0)) << session.log();
    // The modes set since VIDLOG.COM: the exit sequence's text mode alone
    // when the program refused, none at all when it could not even go
    // through its exit sequence.
    const char* const modes[] = {"modes 13 03", "modes 03", "modes"};
    EXPECT_EQ(awaitMark(), std::string(modes[int(c.shortage)]) + "\r\nmode 03\r\nkey none\r\n");
    if (c.shortage != Shortage::ExitSequence) expectEndScreen("");
    if (c.shortage == Shortage::ExitSequence) {
        EXPECT_FALSE(ts::fileExists(session.path("BLOCK.TXT")));
    }

    unsigned block = 0;
    std::string tail;
    ASSERT_TRUE(readBlockLine(session.path("FREE.TXT"), block, tail)) << ts::readText(session.path("FREE.TXT"));
    EXPECT_EQ(block, expectedBlock);
    const std::vector<std::string> out = linesBesidesLoadfix(ts::readText(session.path("OUT.TXT")));
    if (c.shortage == Shortage::None) {
        EXPECT_EQ(out, std::vector<std::string>{});
    } else {
        EXPECT_EQ(out, std::vector<std::string>{"Not enough memory"});
    }
    ASSERT_TRUE(session.key("space"));
    EXPECT_TRUE(session.waitExit(Seconds(30)));
}

INSTANTIATE_TEST_SUITE_P(Blocks, DosBoxMemoryTest,
                         ::testing::Values(MemoryCase{"EnoughForTheStack", Shortage::None},
                                           MemoryCase{"TooLittleForTheStack", Shortage::Stack},
                                           MemoryCase{"TooLittleForTheExitSequence", Shortage::ExitSequence}),
                         [](const ::testing::TestParamInfo<MemoryCase>& param) { return std::string(param.param.name); });

}  // namespace

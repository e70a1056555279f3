// zol3d's window options: taken from the front as getopt_long takes them,
// the rest reaches the program as it stands; --help, --version and a wrong
// option end it before any display is needed.
#include <gtest/gtest.h>

#include "native/window/window_options.h"
#include "tests/native/support.h"

using native::parseWindowOptions;
using native::WindowOptions;

namespace ts = testsupport;

namespace {

WindowOptions with(bool fullscreen, int scale, bool help = false, bool version = false) {
    WindowOptions o;
    o.fullscreen = fullscreen;
    o.scale = scale;
    o.help = help;
    o.version = version;
    return o;
}

WindowOptions insideShown(WindowOptions o) {
    o.inside = true;
    return o;
}

struct Accepted {
    std::vector<std::string> args;
    WindowOptions expected;
    size_t consumed;  // what is left goes to the program
};

WindowOptions recording(WindowOptions o, std::string script) {
    o.record = std::move(script);
    return o;
}

TEST(WindowOptions, TakenAtTheFrontAsGnuToolsTakeThem) {
    const WindowOptions none;
    const Accepted cases[] = {
        {{}, none, 0},
        {{"0.05"}, none, 0},
        // Steps that begin with '-' are the program's, as they stand: all
        // but those that begin with "--" and a letter.
        {{"-1"}, none, 0},
        {{"-0"}, none, 0},
        {{"-INF"}, none, 0},
        {{"-.5"}, none, 0},
        {{"-"}, none, 0},
        {{""}, none, 0},
        {{"-h"}, none, 0},
        {{"-fullscreen"}, none, 0},
        {{"--5"}, none, 0},
        {{"--.5"}, none, 0},
        {{"---fullscreen"}, none, 0},
        {{"--=3"}, none, 0},
        {{" --fullscreen"}, none, 0},
        // Options only before the first argument that is none.
        {{"0.05", "--fullscreen"}, none, 0},
        {{"0.05", "--fulscreen"}, none, 0},
        {{"-1", "--scale", "3"}, none, 0},
        {{"--fullscreen", "0.05"}, with(true, 2), 1},
        {{"--scale", "3", "-1"}, with(false, 3), 2},
        {{"--scale", "1"}, with(false, 1), 2},
        {{"--scale", "8", "0.1"}, with(false, 8), 2},
        {{"--scale", "2", "--scale", "5", "0.1"}, with(false, 5), 4},
        {{"--fullscreen", "--scale", "4", "--", "0.1"}, with(true, 4), 4},
        // A value after '=' as well as in the next word.
        {{"--scale=3", "0.05"}, with(false, 3), 1},
        {{"--scale=3", "--scale", "4", "-1"}, with(false, 4), 3},
        {{"--record=s.txt", "0.05"}, recording(none, "s.txt"), 1},
        {{"--record", "s.txt", "0.05"}, recording(none, "s.txt"), 2},
        {{"--record=a=b", "0.05"}, recording(none, "a=b"), 1},
        // The next word is the value, whatever it looks like.
        {{"--record", "--fullscreen", "0.05"}, recording(none, "--fullscreen"), 2},
        {{"--record", "-1", "0.05"}, recording(none, "-1"), 2},
        // A name shortened to a beginning no other one shares.
        {{"--full", "0.05"}, with(true, 2), 1},
        {{"--f", "--sc", "6", "0.05"}, with(true, 6), 3},
        {{"--sc=7", "0.05"}, with(false, 7), 1},
        {{"--he"}, with(false, 2, true), 1},
        {{"--ins", "0.05"}, insideShown(with(false, 2)), 1},
        // "--" ends the options and is not passed on; what follows is the program's.
        {{"--", "--fullscreen"}, none, 1},
        {{"--", "--fulscreen"}, none, 1},
        {{"--", "--"}, none, 1},
        {{"--fullscreen", "--", "-1"}, with(true, 2), 2},
        {{"--fullscreen", "--"}, with(true, 2), 2},
        {{"--"}, none, 1},
        {{"--help", "0.05"}, with(false, 2, true), 1},
        {{"--version"}, with(false, 2, false, true), 1},
        {{"--scale", "3", "--help"}, with(false, 3, true), 3},
        {{"--", "--help"}, none, 1},
        {{"--inside", "0.05"}, insideShown(with(false, 2)), 1},
        {{"--scale", "3", "--inside", "--", "-1"}, insideShown(with(false, 3)), 4},
        {{"0.05", "--inside"}, none, 0},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const native::ParsedWindowOptions r = parseWindowOptions(c.args);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options, c.expected);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST(WindowOptions, AWordOfTwoDashesAndALetterAtTheFrontIsAnOptionOrRefused) {
    struct Refused {
        std::vector<std::string> args;
        const char* error;
    };
    const Refused cases[] = {
        {{"--fulscreen", "0.05"}, "unknown option '--fulscreen'"},
        {{"--fullscreenx", "0.05"}, "unknown option '--fullscreenx'"},
        {{"--Scale", "3"}, "unknown option '--Scale'"},
        {{"--insidex", "0.05"}, "unknown option '--insidex'"},
        {{"--x=1", "0.05"}, "unknown option '--x=1'"},
        {{"--scale", "3", "--Fullscreen", "0.05"}, "unknown option '--Fullscreen'"},
        {{"--help", "--helpme"}, "unknown option '--helpme'"},
        {{"--fullscreen=yes", "0.05"}, "--fullscreen takes no value: '--fullscreen=yes'"},
        {{"--full=", "0.05"}, "--fullscreen takes no value: '--full='"},
        {{"--help=1"}, "--help takes no value: '--help=1'"},
        {{"--record"}, "--record needs a file for the script"},
        {{"--record="}, "--record needs a file for the script"},
        {{"--record=", "0.05"}, "--record needs a file for the script"},
        {{"--record", "", "0.05"}, "--record needs a file for the script"},
        {{"--rec", "", "0.05"}, "--record needs a file for the script"},
        // A long word is quoted short.
        {{"--" + std::string(1000, 'x')}, "unknown option '--xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (1002 characters)"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args).substr(0, 80));
        const native::ParsedWindowOptions r = parseWindowOptions(c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(WindowOptions, ScaleNeedsADigitFrom1To8) {
    const std::vector<std::vector<std::string>> cases = {
        {"--scale"}, {"--scale", "0"}, {"--scale", "9"}, {"--scale", "10"}, {"--scale", "03"},
        {"--scale", "+3"}, {"--scale", "-1"}, {"--scale", " 3"}, {"--scale", "3x"}, {"--scale", ""},
        {"--scale", "--", "3"}, {"--fullscreen", "--scale", "0.05"},
        {"--scale=0"}, {"--scale=9", "0.05"}, {"--scale="}, {"--scale=3x"}, {"--scale=", "3"}, {"--sc=10"},
        {"--sc"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const native::ParsedWindowOptions r = parseWindowOptions(args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("--scale needs a number from 1 to 8"), std::string::npos) << r.error;
    }
    // A long wrong value is quoted short.
    const native::ParsedWindowOptions r = parseWindowOptions({"--scale", std::string(1000, '7')});
    EXPECT_FALSE(r.ok);
    EXPECT_LT(r.error.size(), 100u);
}

TEST(WindowOptions, UsageFitsATerminal) {
    std::istringstream lines(native::windowUsage());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LT(line.size(), 80u) << line;
    }
    EXPECT_GT(count, 3);
}

// The process: no display is needed for these, so none is given.
ts::Result runWithoutDisplay(std::vector<std::string> args) {
    args.insert(args.begin(), ZOL3D_WINDOW);
    return ts::run(args, {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "COMSPEC"}});
}

TEST(WindowOptionsRun, HelpAndVersionEndAtOnce) {
    ts::Result r = runWithoutDisplay({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "zol3d " ZOL_EXPECTED_VERSION "\n" ZOL_EXPECTED_LICENCE "\n");
    EXPECT_EQ(r.err, "");
    r = runWithoutDisplay({"--scale", "3", "--help", "0.05"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, native::windowUsage());
    EXPECT_EQ(r.err, "");
}

TEST(WindowOptionsRun, AWrongOptionGivesOneLineAndWhereHelpIsWithStatus2) {
    struct Wrong {
        std::vector<std::string> args;
        const char* line;  // the beginning of the first line
    };
    const Wrong cases[] = {
        {{"--scale", "9", "0.05"}, "zol3d: --scale needs a number from 1 to 8"},
        {{"--fullscreen", "--scale"}, "zol3d: --scale needs a number from 1 to 8"},
        {{"--scale=9", "0.05"}, "zol3d: --scale needs a number from 1 to 8"},
        {{"--fulscreen", "0.05"}, "zol3d: unknown option '--fulscreen'\n"},
        {{"--inside=no", "0.05"}, "zol3d: --inside takes no value"},
    };
    for (const Wrong& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ts::Result r = runWithoutDisplay(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        // That line, and the one that tells where the usage is.
        const size_t end = r.err.find('\n');
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(r.err.substr(end + 1), "Try 'zol3d --help' for more information.\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(WindowOptionsRun, WordsAfterTheFrontReachTheProgram) {
    // Not taken as options, these go to the program, which needs the
    // window: without a display it says so and ends with status 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--", "--version"}, std::vector<std::string>{"0.05", "--help"},
          std::vector<std::string>{"-1", "--scale", "9"}, std::vector<std::string>{"--scale=3", "--", "--fulscreen"},
          std::vector<std::string>{"--5"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ts::Result r = runWithoutDisplay(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zol3d: no display"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace

// zol3d's window options: only the exact words at the front are taken, the
// rest reaches the program as it stands; --help, --version and a wrong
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

TEST(WindowOptions, TakenOnlyAsExactWordsAtTheFront) {
    const WindowOptions none;
    const Accepted cases[] = {
        {{}, none, 0},
        {{"0.05"}, none, 0},
        // Steps that begin with '-' are the program's, as they stand.
        {{"-1"}, none, 0},
        {{"-0"}, none, 0},
        {{"-INF"}, none, 0},
        {{"-"}, none, 0},
        {{""}, none, 0},
        // Near misses are no options either: the program refuses them as steps.
        {{"--fullscreenx", "0.05"}, none, 0},
        {{"--Scale", "3"}, none, 0},
        {{"--scale=3", "0.05"}, none, 0},
        {{"-h"}, none, 0},
        {{"--he"}, none, 0},
        {{" --fullscreen"}, none, 0},
        // Options only before the first argument that is none.
        {{"0.05", "--fullscreen"}, none, 0},
        {{"-1", "--scale", "3"}, none, 0},
        {{"--fullscreen", "0.05"}, with(true, 2), 1},
        {{"--scale", "3", "-1"}, with(false, 3), 2},
        {{"--scale", "1"}, with(false, 1), 2},
        {{"--scale", "8", "0.1"}, with(false, 8), 2},
        {{"--scale", "2", "--scale", "5", "0.1"}, with(false, 5), 4},
        {{"--fullscreen", "--scale", "4", "--", "0.1"}, with(true, 4), 4},
        // "--" ends the options and is not passed on; what follows is the program's.
        {{"--", "--fullscreen"}, none, 1},
        {{"--", "--"}, none, 1},
        {{"--fullscreen", "--", "-1"}, with(true, 2), 2},
        {{"--"}, none, 1},
        {{"--help", "0.05"}, with(false, 2, true), 1},
        {{"--version"}, with(false, 2, false, true), 1},
        {{"--scale", "3", "--help"}, with(false, 3, true), 3},
        {{"--", "--help"}, none, 1},
        {{"--inside", "0.05"}, insideShown(with(false, 2)), 1},
        {{"--scale", "3", "--inside", "--", "-1"}, insideShown(with(false, 3)), 4},
        {{"0.05", "--inside"}, none, 0},
        {{"--insidex", "0.05"}, none, 0},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const native::ParsedWindowOptions r = parseWindowOptions(c.args);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options, c.expected);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST(WindowOptions, ScaleNeedsADigitFrom1To8) {
    const std::vector<std::vector<std::string>> cases = {
        {"--scale"}, {"--scale", "0"}, {"--scale", "9"}, {"--scale", "10"}, {"--scale", "03"},
        {"--scale", "+3"}, {"--scale", "-1"}, {"--scale", " 3"}, {"--scale", "3x"}, {"--scale", ""},
        {"--scale", "--", "3"}, {"--fullscreen", "--scale", "0.05"},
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
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--scale", "9", "0.05"},
                                                 std::vector<std::string>{"--fullscreen", "--scale"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ts::Result r = runWithoutDisplay(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("zol3d: --scale needs a number from 1 to 8", 0), 0u) << r.err;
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
          std::vector<std::string>{"-1", "--scale", "9"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ts::Result r = runWithoutDisplay(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zol3d: no display"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace

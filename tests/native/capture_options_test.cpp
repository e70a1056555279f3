// The capture tool's command line and input script.
#include <gtest/gtest.h>

#include "native/capture_options.h"

using native::CaptureOptions;
using native::CommandKind;
using native::parseCaptureCommandLine;
using native::parseScript;
using native::ScriptCommand;

namespace {

CaptureOptions withOut(std::vector<std::string> programArguments, int frames = 1) {
    CaptureOptions o;
    o.outDir = "d";
    o.frames = frames;
    o.programArguments = std::move(programArguments);
    return o;
}

struct GoodLine {
    const char* what;
    std::vector<std::string> args;
    CaptureOptions expected;
};

TEST(CaptureCommandLine, AcceptedForms) {
    CaptureOptions all = withOut({"0.1"}, 12);
    all.inputScript = "s.txt";
    all.indices = true;
    all.noMouse = true;
    CaptureOptions some = withOut({"0.05"}, 100);
    some.every = 10;
    some.last = true;
    CaptureOptions lastWins = withOut({"0.2"}, 3);
    lastWins.outDir = "e";
    const GoodLine cases[] = {
        {"only --out and STEP", {"--out", "d", "0.05"}, withOut({"0.05"})},
        {"every option", {"--frames", "12", "--input", "s.txt", "--indices", "--no-mouse", "--out", "d", "0.1"}, all},
        {"--every and --last", {"--last", "--frames", "100", "--every", "10", "--out", "d", "0.05"}, some},
        {"options in any order", {"--no-mouse", "--out", "d", "--indices", "--input", "s.txt", "--frames", "12", "0.1"}, all},
        {"a repeated option: the last counts", {"--frames", "9", "--out", "d", "--frames", "3", "--out", "e", "0.2"}, lastWins},
        {"-- ends the options: -1 is STEP", {"--out", "d", "--", "-1"}, withOut({"-1"})},
        {"-- ends the options: -INF is STEP", {"--out", "d", "--", "-INF"}, withOut({"-INF"})},
        {"-- before a STEP that is --frames", {"--out", "d", "--", "--frames"}, withOut({"--frames"})},
        {"STEP missing: the program gets no argument", {"--out", "d"}, withOut({})},
        {"STEP missing after --", {"--out", "d", "--"}, withOut({})},
        {"an empty STEP is an argument", {"--out", "d", ""}, withOut({""})},
        {"a lone - is STEP", {"--out", "d", "-"}, withOut({"-"})},
        {"STEP with blanks as it stands", {"--out", "d", "  0.05"}, withOut({"  0.05"})},
        {"after STEP nothing is an option", {"--out", "d", "0.1", "--frames", "5"}, withOut({"0.1", "--frames", "5"})},
        {"--frames with a plus sign", {"--frames", "+4", "--out", "d", "1"}, withOut({"1"}, 4)},
        {"--out value that looks like an option", {"--out", "--indices", "1"},
         [] { CaptureOptions o = withOut({"1"}); o.outDir = "--indices"; return o; }()},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.what);
        native::ParsedCommandLine r = parseCaptureCommandLine(c.args);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_FALSE(r.help);
        EXPECT_EQ(r.options, c.expected);
    }
}

TEST(CaptureCommandLine, RefusedForms) {
    struct Bad {
        const char* what;
        std::vector<std::string> args;
        const char* inMessage;
    };
    const Bad cases[] = {
        {"nothing at all", {}, "--out"},
        {"no --out", {"0.05"}, "--out"},
        {"--out without its value", {"--out"}, "--out"},
        {"--out with an empty value", {"--out", "", "1"}, "--out"},
        {"--frames without its value", {"--out", "d", "--frames"}, "--frames"},
        {"--frames 0", {"--frames", "0", "--out", "d", "1"}, "--frames"},
        {"--frames negative", {"--frames", "-2", "--out", "d", "1"}, "--frames"},
        {"--frames not a number", {"--frames", "two", "--out", "d", "1"}, "--frames"},
        {"--frames with trailing text", {"--frames", "3x", "--out", "d", "1"}, "--frames"},
        {"--frames with a fraction", {"--frames", "1.5", "--out", "d", "1"}, "--frames"},
        {"--frames beyond int", {"--frames", "99999999999", "--out", "d", "1"}, "--frames"},
        {"--input without its value", {"--out", "d", "--input"}, "--input"},
        {"--every without its value", {"--out", "d", "--every"}, "--every"},
        {"--every 0", {"--every", "0", "--out", "d", "1"}, "--every"},
        {"--every negative", {"--every", "-3", "--out", "d", "1"}, "--every"},
        {"--every not a number", {"--every", "ten", "--out", "d", "1"}, "--every"},
        {"unknown long option", {"--fast", "--out", "d", "1"}, "--fast"},
        {"a negative STEP without --", {"--out", "d", "-1"}, "-1"},
        {"-INF without --", {"--out", "d", "-INF"}, "-INF"},
        {"an option glued to its value", {"--frames=3", "--out", "d", "1"}, "--frames=3"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        native::ParsedCommandLine r = parseCaptureCommandLine(c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.inMessage), std::string::npos) << r.error;
    }
}

TEST(CaptureCommandLine, WhichFramesHavePictures) {
    struct Case {
        const char* what;
        int every;
        bool last;
        std::vector<int> numbered;  // of frames 1 to 12, those pictureOf picks
    };
    const Case cases[] = {
        {"neither option: every frame", 0, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"--every 1: every frame", 1, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"--every 5: multiples of 5", 5, false, {5, 10}},
        {"--last alone: none by number", 0, true, {}},
        {"--every 4 --last: the multiples", 4, true, {4, 8, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureOptions o;
        o.every = c.every;
        o.last = c.last;
        std::vector<int> picked;
        for (int frame = 1; frame <= 12; ++frame)
            if (o.pictureOf(frame)) picked.push_back(frame);
        EXPECT_EQ(picked, c.numbered);
    }
}

TEST(CaptureCommandLine, HelpStopsParsing) {
    for (const char* h : {"--help", "-h"}) {
        native::ParsedCommandLine r = parseCaptureCommandLine({h});
        EXPECT_TRUE(r.ok && r.help) << h;
    }
}

ScriptCommand mouse(int frame, int x, int y, uint16_t buttons, int line) {
    return {CommandKind::Mouse, frame, x, y, buttons, line};
}
ScriptCommand key(int frame, int line) { return {CommandKind::Key, frame, 0, 0, 0, line}; }

TEST(CaptureScript, Commands) {
    struct Good {
        const char* what;
        const char* text;
        std::vector<ScriptCommand> expected;
    };
    const Good cases[] = {
        {"empty", "", {}},
        {"comments and blank lines only", "# nothing\n\n   \n\t# more\n", {}},
        {"mouse without buttons", "3 mouse 100 50\n", {mouse(3, 100, 50, 0, 1)}},
        {"left", "1 mouse 0 0 left", {mouse(1, 0, 0, 1, 1)}},
        {"right", "1 mouse 0 0 right", {mouse(1, 0, 0, 2, 1)}},
        {"middle", "1 mouse 0 0 middle", {mouse(1, 0, 0, 4, 1)}},
        {"left and right in either order", "1 mouse 5 6 right left\n2 mouse 5 6 left right",
         {mouse(1, 5, 6, 3, 1), mouse(2, 5, 6, 3, 2)}},
        {"negative and large positions pass (the driver clamps)", "4 mouse -20 9999", {mouse(4, -20, 9999, 0, 1)}},
        {"key", "7 key\n", {key(7, 1)}},
        {"comment after a command, tabs, CRLF", "2\tmouse\t10  20 left # hold\r\n# x\r\n5 key\r\n",
         {mouse(2, 10, 20, 1, 1), key(5, 3)}},
        {"script order kept, frames need not ascend", "9 key\n2 mouse 1 2\n2 key\n",
         {key(9, 1), mouse(2, 1, 2, 0, 2), key(2, 3)}},
        {"no newline at the end", "1 key", {key(1, 1)}},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.what);
        native::ParsedScript r = parseScript(c.text);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.commands, c.expected);
    }
}

TEST(CaptureScript, Errors) {
    struct Bad {
        const char* text;
        const char* error;  // the start of the message: where it went wrong
    };
    const Bad cases[] = {
        {"mouse 1 2", "line 1: "},
        {"0 key", "line 1: "},
        {"-1 key", "line 1: "},
        {"1.5 key", "line 1: "},
        {"\n\n3", "line 3: "},
        {"1 key\n2 press", "line 2: "},
        {"1 key now", "line 1: "},
        {"1 mouse", "line 1: "},
        {"1 mouse 10", "line 1: "},
        {"1 mouse x 10", "line 1: "},
        {"1 mouse 10 1e2", "line 1: "},
        {"# ok\n1 mouse 1 2 up", "line 2: "},
        {"1 mouse 1 2 left left", "line 1: "},
        {"1 MOUSE 1 2", "line 1: "},
        {"1 mouse 1 2 99999999999", "line 1: "},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        native::ParsedScript r = parseScript(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.commands.empty());
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    }
}

}  // namespace

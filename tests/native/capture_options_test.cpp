// The capture tool's command line.
#include <gtest/gtest.h>

#include "native/capture/capture_options.h"

using native::CaptureOptions;
using native::parseCaptureCommandLine;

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
    CaptureOptions views = withOut({"0.05"});
    views.tracePath = "run.trace";
    views.memory = true;
    views.animationPath = "run.gif";
    CaptureOptions lastWins = withOut({"0.2"}, 3);
    lastWins.outDir = "e";
    const GoodLine cases[] = {
        {"only --out and STEP", {"--out", "d", "0.05"}, withOut({"0.05"})},
        {"every option", {"--frames", "12", "--input", "s.txt", "--indices", "--no-mouse", "--out", "d", "0.1"}, all},
        {"--every and --last", {"--last", "--frames", "100", "--every", "10", "--out", "d", "0.05"}, some},
        {"--trace, --memory and --animation",
         {"--trace", "run.trace", "--memory", "--animation", "run.gif", "--out", "d", "0.05"}, views},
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
        {"words after STEP go to the program", {"--out", "d", "0.1", "extra", "-"}, withOut({"0.1", "extra", "-"})},
        {"after -- even words like options go to the program", {"--out", "d", "--", "0.1", "--frames", "5"},
         withOut({"0.1", "--frames", "5"})},
        {"--frames with a plus sign", {"--frames", "+4", "--out", "d", "1"}, withOut({"1"}, 4)},
        {"--out value that looks like an option", {"--out", "--indices", "1"},
         [] { CaptureOptions o = withOut({"1"}); o.outDir = "--indices"; return o; }()},
        {"--out value that is --", {"--out", "--", "1"},
         [] { CaptureOptions o = withOut({"1"}); o.outDir = "--"; return o; }()},
        {"every value after '='", {"--frames=12", "--input=s.txt", "--indices", "--no-mouse", "--out=d", "0.1"}, all},
        {"both forms mixed", {"--frames=9", "--out", "d", "--frames", "3", "--out=e", "0.2"}, lastWins},
        {"a value with '=' in it", {"--out=a=b", "1"}, [] { CaptureOptions o = withOut({"1"}); o.outDir = "a=b"; return o; }()},
        {"names shortened to a beginning of their own",
         {"--fr", "12", "--inp=s.txt", "--indic", "--no", "--o", "d", "0.1"}, all},
        {"--l and --ev", {"--l", "--fr=100", "--ev", "10", "--out", "d", "0.05"}, some},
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
        {"--trace without its value", {"--out", "d", "--trace"}, "--trace"},
        {"--trace with an empty value", {"--trace", "", "--out", "d", "1"}, "--trace"},
        {"--animation without its value", {"--out", "d", "--animation"}, "--animation"},
        {"--animation with an empty value", {"--animation", "", "--out", "d", "1"}, "--animation"},
        {"--every 0", {"--every", "0", "--out", "d", "1"}, "--every"},
        {"--every negative", {"--every", "-3", "--out", "d", "1"}, "--every"},
        {"--every not a number", {"--every", "ten", "--out", "d", "1"}, "--every"},
        {"unknown long option", {"--fast", "--out", "d", "1"}, "--fast"},
        {"a negative STEP without --", {"--out", "d", "-1"}, "-1"},
        {"-INF without --", {"--out", "d", "-INF"}, "-INF"},
        {"an unknown option with a value", {"--fast=3", "--out", "d", "1"}, "unknown option '--fast=3'"},
        {"an option's name in capitals", {"--FRAMES", "3", "--out", "d", "1"}, "unknown option '--FRAMES'"},
        {"--frames= without a number", {"--frames=", "--out", "d", "1"}, "--frames needs a whole number of at least 1, not ''"},
        {"--frames=0", {"--frames=0", "--out", "d", "1"}, "--frames needs a whole number of at least 1, not '0'"},
        {"--every=x", {"--every=x", "--out", "d", "1"}, "--every needs a whole number of at least 1, not 'x'"},
        {"--out= without a directory", {"--out=", "1"}, "--out needs a directory"},
        {"--input= without a file", {"--input=", "--out", "d", "1"}, "--input needs a script file"},
        {"a shortened name at the end", {"--out", "d", "--fr"}, "--frames needs a number"},
        {"a flag with a value", {"--last=1", "--out", "d", "1"}, "--last takes no value: '--last=1'"},
        {"--help with a value", {"--help=x"}, "--help takes no value: '--help=x'"},
        {"a beginning that several names share", {"--in", "s.txt", "--out", "d", "1"},
         "ambiguous option '--in' (--input, --inside, --indices)"},
        {"a shared beginning with a value", {"--i=s.txt", "--out", "d", "1"},
         "ambiguous option '--i=s.txt' (--input, --inside, --indices)"},
        {"-h glued to more", {"-hx"}, "unknown option '-hx'"},
        {"two dashes and a digit", {"--5", "--out", "d"}, "unknown option '--5'"},
        {"an option after STEP", {"--out", "d", "0.05", "--frames", "3"}, "options come before STEP: '--frames'"},
        {"--out after STEP", {"--frames", "3", "0.05", "--out", "d"}, "options come before STEP: '--out'"},
        {"a negative number after STEP", {"--out", "d", "0.05", "x", "-1"}, "options come before STEP: '-1'"},
        {"-- after STEP", {"--out", "d", "0.05", "--"}, "options come before STEP: '--'"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        native::ParsedCommandLine r = parseCaptureCommandLine(c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.inMessage), std::string::npos) << r.error;
    }
}

TEST(CaptureCommandLine, MessagesQuoteAShortPrefixOfAHugeWord) {
    const std::string huge(10'000'000, '9');
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--frames", huge, "--out", "d", "1"},
                                                 std::vector<std::string>{"--out", "d", "--" + huge, "1"},
                                                 std::vector<std::string>{"--out", "d", "1", "-" + huge}}) {
        native::ParsedCommandLine r = parseCaptureCommandLine(args);
        EXPECT_FALSE(r.ok);
        EXPECT_LT(r.error.size(), 250u) << r.error.substr(0, 300);
        EXPECT_NE(r.error.find("characters)"), std::string::npos) << r.error.substr(0, 300);
    }
}

TEST(CaptureCommandLine, WhichFramesHavePictures) {
    struct Case {
        const char* what;
        int every;
        bool last;
        std::vector<int> numbered;  // of frames 1 to 12, 12 the last, those pictureOf picks
    };
    const Case cases[] = {
        {"neither option: every frame", 0, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"--every 1: every frame", 1, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"--every 5: multiples of 5", 5, false, {5, 10}},
        {"--last alone: the last", 0, true, {12}},
        {"--every 4 --last: the multiples", 4, true, {4, 8, 12}},
        {"--every 5 --last: the multiples and the last", 5, true, {5, 10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureOptions o;
        o.every = c.every;
        o.last = c.last;
        std::vector<int> picked;
        for (int frame = 1; frame <= 12; ++frame)
            if (o.pictureOf(frame, frame == 12)) picked.push_back(frame);
        EXPECT_EQ(picked, c.numbered);
    }
}

TEST(CaptureCommandLine, HelpStopsParsing) {
    for (const char* h : {"--help", "-h", "--he"}) {
        native::ParsedCommandLine r = parseCaptureCommandLine({h});
        EXPECT_TRUE(r.ok && r.help) << h;
    }
    native::ParsedCommandLine r = parseCaptureCommandLine({"--out", "d", "--version", "--frames", "x"});
    EXPECT_TRUE(r.ok && r.version && !r.help);
    r = parseCaptureCommandLine({"--frames=2", "-h", "--frames=x"});
    EXPECT_TRUE(r.ok && r.help);
    r = parseCaptureCommandLine({"--ver"});
    EXPECT_TRUE(r.ok && r.version);
}

}  // namespace

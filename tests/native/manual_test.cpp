// The manual pages and the programs agree: the options each page lists are
// the ones its program's --help lists, and --version prints the version and
// the licence line.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

// The options named at the head of each entry (.TP) of the page's OPTIONS
// section: "\-\-scale" of ".BI \-\-scale " N"", "-h" and "--help" of
// ".BR \-h ", " \-\-help", "--" of ".B \-\-".
std::set<std::string> manualOptions(const std::string& page) {
    std::istringstream lines(ts::readText(page));
    std::set<std::string> options;
    std::string line;
    bool inOptions = false, entryHead = false;
    const std::regex option(R"((^|[ "])((\\-){1,2}[a-z][a-z\\-]*|\\-\\-)(?=[ ",]|$))");
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions) continue;
        if (line == ".TP") {
            entryHead = true;
            continue;
        }
        if (!entryHead) continue;
        entryHead = false;
        for (std::sregex_iterator m(line.begin(), line.end(), option), end; m != end; ++m) {
            options.insert(std::regex_replace((*m)[2].str(), std::regex(R"(\\-)"), "-"));
        }
    }
    return options;
}

// The options at the start of the usage's indented lines: "  --scale N ...",
// "  -h, --help ...", "  --  ...".
std::set<std::string> usageOptions(const std::string& usage) {
    std::istringstream lines(usage);
    std::set<std::string> options;
    std::string line;
    const std::regex head(R"(^  (-[a-z]), (--[a-z][a-z-]*)|^  (--[a-z][a-z-]*|--)(?= |$))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, head)) continue;
        for (int group : {1, 2, 3}) {
            if (m[group].matched) options.insert(m[group].str());
        }
    }
    return options;
}

struct Program {
    const char* name;
    const char* path;
    const char* page;
};

void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

class Manual : public ::testing::TestWithParam<Program> {};

TEST_P(Manual, ListsTheOptionsThatHelpLists) {
    const Program& p = GetParam();
    const ts::Result help = ts::run({p.path, "--help"}, {{}, {"DISPLAY", "WAYLAND_DISPLAY"}});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::set<std::string> inUsage = usageOptions(help.out);
    const std::set<std::string> inManual = manualOptions(std::string(MAN_DIR) + "/" + p.page);
    EXPECT_TRUE(inUsage.count("--help") && inUsage.count("--version")) << help.out;
    EXPECT_EQ(inManual, inUsage) << p.page << " against " << p.name << " --help";
}

TEST_P(Manual, VersionIsTheVersionAndTheLicenceLine) {
    const Program& p = GetParam();
    const ts::Result r = ts::run({p.path, "--version"}, {{}, {"DISPLAY", "WAYLAND_DISPLAY"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(p.name) + " " ZOL_EXPECTED_VERSION "\n" ZOL_EXPECTED_LICENCE "\n");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, Manual,
                         ::testing::Values(Program{"zol3d", ZOL3D_WINDOW, "zol3d.1.in"},
                                           Program{"zol3d-capture", ZOL3D_CAPTURE, "zol3d-capture.1.in"}),
                         [](const auto& param) {
                             return std::string(param.param.name) == "zol3d" ? "Window" : "Capture";
                         });

// The parsers above on a page and a usage of known content: a parser that
// found nothing would let any two empty sets agree.
TEST(ManualParsers, FindEachKindOfEntry) {
    const std::string dir = ts::makeTempDir("manual");
    ts::writeText(dir + "/x.1",
                  ".SH SYNOPSIS\n.B x \\-\\-not\\-this\n.SH OPTIONS\n.TP\n.B \\-\\-plain\nText \\-\\-not.\n"
                  ".TP\n.BI \\-\\-with\\-value \" N\"\n.TP\n.BR \\-h \", \" \\-\\-help\n.TP\n.B \\-\\-\n"
                  ".SH FILES\n.TP\n.B \\-\\-nor\\-this\n");
    EXPECT_EQ(manualOptions(dir + "/x.1"), (std::set<std::string>{"--plain", "--with-value", "-h", "--help", "--"}));
    EXPECT_EQ(usageOptions("usage: x [--not-this]\n  --plain   text --not\n  --with-value N  text\n"
                           "  -h, --help  text\n  --        text\n    --indented-deeper\n  STEP  text\n"),
              (std::set<std::string>{"--plain", "--with-value", "-h", "--help", "--"}));
}

}  // namespace

// The manual pages and the programs agree: the options each page lists are
// the ones its program's --help lists, --version prints the version and the
// licence line, and zol3d's page and the README list the window's own keys
// of its table (which --help is made from).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "native/window/window_keys.h"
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

// The chords a line names: "Ctrl+Alt+F5", "Alt+Enter", and the keys the
// window takes alone: "F12", "Pause".
std::set<std::string> chordsIn(const std::string& line) {
    std::set<std::string> chords;
    const std::regex chord(R"(((Ctrl|Alt|Shift)\+)+[A-Za-z0-9]+|\b(F[0-9]{1,2}|Pause)\b)");
    for (std::sregex_iterator m(line.begin(), line.end(), chord), end; m != end; ++m) chords.insert(m->str());
    return chords;
}

using KeyList = std::vector<std::set<std::string>>;

// The chords of each entry of the page's MOUSE AND KEYS section whose head
// names any: ".TP" then "Ctrl+Alt+F5, or Ctrl+Shift+F5".
KeyList manualKeys(const std::string& page) {
    std::istringstream lines(ts::readText(page));
    KeyList keys;
    std::string line;
    bool inKeys = false, entryHead = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) {
            inKeys = line == ".SH \"MOUSE AND KEYS\"";
            continue;
        }
        if (inKeys && line == ".TP") {
            entryHead = true;
            continue;
        }
        if (entryHead && !chordsIn(line).empty()) keys.push_back(chordsIn(line));
        entryHead = false;
    }
    return keys;
}

// The chords of the first cell of each row of the tables in the README's
// section on the keys: "| Ctrl+Alt+F5, Ctrl+Shift+F5 | ... |".
KeyList readmeKeys(const std::string& readme) {
    std::istringstream lines(ts::readText(readme));
    KeyList keys;
    std::string line;
    bool inKeys = false;
    while (std::getline(lines, line)) {
        if (line.rfind("## ", 0) == 0) {
            inKeys = line.find("keys") != std::string::npos;
            continue;
        }
        if (!inKeys || line.rfind("| ", 0) != 0) continue;
        const std::set<std::string> chords = chordsIn(line.substr(0, line.find('|', 1)));
        if (!chords.empty()) keys.push_back(chords);
    }
    return keys;
}

// The window's keys as the table has them, row by row.
KeyList tableKeys() {
    KeyList keys;
    for (const native::WindowKey& row : native::windowKeys()) {
        const std::vector<std::string> names = native::chordNames(row);
        keys.emplace_back(names.begin(), names.end());
    }
    return keys;
}

// What a list has that the other lacks, for the message.
std::string missing(const KeyList& from, const KeyList& in) {
    std::string text;
    for (const std::set<std::string>& row : from) {
        if (std::find(in.begin(), in.end(), row) != in.end()) continue;
        for (const std::string& chord : row) text += " " + chord;
        text += ";";
    }
    return text.empty() ? " nothing" : text;
}

TEST(WindowKeysInTheDocuments, TheManualPageAndTheReadmeListTheTablesKeys) {
    const KeyList table = tableKeys();
    ASSERT_FALSE(table.empty());
    for (const auto& [document, listed] :
         {std::pair{std::string("man/zol3d.1.in"), manualKeys(std::string(MAN_DIR) + "/zol3d.1.in")},
          std::pair{std::string("README.md"), readmeKeys(README_PATH)}}) {
        EXPECT_EQ(listed, table) << document << " lacks" << missing(table, listed) << " and has besides"
                                 << missing(listed, table);
    }
}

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
    ts::writeText(dir + "/keys.1",
                  ".SH OPTIONS\n.TP\nAlt+Tab\n.SH \"MOUSE AND KEYS\"\n.TP\nA key\nNot Alt+Tab.\n.TP\nAlt+Enter\n"
                  ".TP\nCtrl+Alt+F5, or Ctrl+Shift+F5\n.TP\nF12\nNot F9.\n.TP\nPause\n.PP\nCtrl+F1 in a paragraph.\n"
                  ".SH FILES\n.TP\nCtrl+F2\n");
    EXPECT_EQ(manualKeys(dir + "/keys.1"),
              (KeyList{{"Alt+Enter"}, {"Ctrl+Alt+F5", "Ctrl+Shift+F5"}, {"F12"}, {"Pause"}}));
    ts::writeText(
        dir + "/README.md",
        "## Start\n| Ctrl+F1 | not here |\n## The mouse and the keys\nAlt+Tab in a paragraph.\n\n"
        "| keys | what |\n|---|---|\n| Alt+Enter | full screen; not Ctrl+F3 |\n| Ctrl+F5, Ctrl+Shift+F5 | x |\n"
        "| F10 | not F9 |\n## Then\n| Ctrl+F2 | not here |\n");
    EXPECT_EQ(readmeKeys(dir + "/README.md"), (KeyList{{"Alt+Enter"}, {"Ctrl+F5", "Ctrl+Shift+F5"}, {"F10"}}));
}

}  // namespace

// The figures of memory that the documents quote, against the build: every
// one that docs/dos-memory.md gives, the outcome in each row of its DOSBox
// table, and the memory that the build writes into README.TXT, each
// against ZOL3D.COM, ZOL.COM and their linker maps. A figure that no longer
// matches fails by name, with the build's value beside the page's.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/dos/memory_needs.h"
#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

// 13216 as "13,216".
std::string grouped(unsigned n) {
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// A size as the pages write it: whole kilobytes as "4 KB", else bytes.
std::string size(unsigned bytes) {
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return grouped(bytes) + " bytes";
}

// The text with each run of white space, line ends included, as one space,
// so that a phrase matches however its lines are broken.
std::string flowed(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

// The page without its table rows (lines that begin with '|'), flowed.
std::string prose(const std::string& page) {
    std::istringstream lines(page);
    std::string kept, line;
    while (std::getline(lines, line))
        if (line.rfind("|", 0) != 0) kept += line + "\n";
    return flowed(kept);
}

struct Build {
    dosmemory::MemoryNeeds zol3d;
    dosmemory::MemoryNeeds zol;
};

const Build& build() {
    static const Build b = [] {
        Build made;
        EXPECT_TRUE(dosmemory::memoryNeeds(ZOL3D_COM, made.zol3d));
        EXPECT_TRUE(dosmemory::memoryNeeds(ZOL_COM, made.zol));
        return made;
    }();
    return b;
}

// A figure on a page: the words around it as a regular expression whose
// one group is the figure, and the figure the build gives.
struct Figure {
    const char* name;
    const char* phrase;
    std::string (*expected)(const Build&);
};

void PrintTo(const Figure& f, std::ostream* out) { *out << f.name; }

const Figure memoryPageFigures[] = {
    {"Zol3dStack", "the BSS and a stack of ([0-9,]+ (?:KB|bytes)) above it",
     [](const Build& b) { return size(b.zol3d.stack); }},
    {"Zol3dFile", "`ZOL3D\\.COM` of ([0-9,]+) bytes that is", [](const Build& b) { return grouped(b.zol3d.file); }},
    {"Zol3dRunParagraphs", "that is ([0-9,]+) paragraphs", [](const Build& b) { return grouped(b.zol3d.run); }},
    {"Zol3dRunBytes", "that is [0-9,]+ paragraphs \\(([0-9,]+) bytes\\)",
     [](const Build& b) { return grouped(b.zol3d.run * 16); }},
    {"ExitSequenceStack", "exit sequence alone, on a stack of ([0-9,]+ (?:KB|bytes)),",
     [](const Build& b) { return size(b.zol3d.exitStack); }},
    {"ExitSequenceParagraphs", "exit sequence alone, on a stack of [^,]*, needs ([0-9,]+) paragraphs",
     [](const Build& b) { return grouped(b.zol3d.exitSequence); }},
    {"ExitSequenceBytes", "exit sequence alone, on a stack of [^,]*, needs [0-9,]+ paragraphs \\(([0-9,]+) bytes\\)",
     [](const Build& b) { return grouped(b.zol3d.exitSequence * 16); }},
    {"ZolRunParagraphs", "`ZOL\\.COM` needs ([0-9,]+) paragraphs", [](const Build& b) { return grouped(b.zol.run); }},
    {"ZolRunBytes", "`ZOL\\.COM` needs [0-9,]+ paragraphs, ([0-9,]+) bytes",
     [](const Build& b) { return grouped(b.zol.run * 16); }},
};

// Where the phrase's figure stands in text, and what it says there.
std::vector<std::pair<size_t, std::string>> figuresOf(const std::string& text, const char* phrase) {
    std::vector<std::pair<size_t, std::string>> found;
    const std::regex pattern(phrase);
    for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
        found.emplace_back(size_t(m->position(1)), (*m)[1].str());
    return found;
}

class MemoryPageFigure : public ::testing::TestWithParam<Figure> {};

TEST_P(MemoryPageFigure, IsTheBuilds) {
    const Figure& f = GetParam();
    const std::string page = ts::readText(MEMORY_PAGE);
    ASSERT_FALSE(page.empty()) << MEMORY_PAGE;
    const std::string expected = f.expected(build());
    const auto found = figuresOf(prose(page), f.phrase);
    ASSERT_FALSE(found.empty()) << MEMORY_PAGE << " no longer has the words of " << f.name << " (" << f.phrase
                                << "); the build gives " << expected << ": put it back, or the new words here";
    for (const auto& [at, figure] : found)
        EXPECT_EQ(figure, expected) << MEMORY_PAGE << ": " << f.name << " is " << expected << " in this build, not "
                                    << figure;
}

INSTANTIATE_TEST_SUITE_P(DosMemory, MemoryPageFigure, ::testing::ValuesIn(memoryPageFigures),
                         [](const auto& param) { return std::string(param.param.name); });

// No figure of paragraphs, bytes or kilobytes in the page's prose escapes
// the cases above, so that a figure added to the page is added here too.
TEST(MemoryPage, EveryFigureInItsProseIsChecked) {
    const std::string text = prose(ts::readText(MEMORY_PAGE));
    std::vector<size_t> checked;
    for (const Figure& f : memoryPageFigures)
        for (const auto& [at, figure] : figuresOf(text, f.phrase)) checked.push_back(at);
    const auto figures = figuresOf(text, "([0-9][0-9,]*) (?:paragraphs|bytes|KB)");
    ASSERT_FALSE(figures.empty()) << "no figure found in " << MEMORY_PAGE;
    for (const auto& [at, figure] : figures) {
        if (std::find(checked.begin(), checked.end(), at) == checked.end())
            ADD_FAILURE() << MEMORY_PAGE << ": \"" << text.substr(at, 40)
                          << "...\" is a figure that no case of this test checks";
    }
}

// Each row of the DOSBox table: the block DOSBox gave under that LOADFIX
// size, and what ZOL3D.COM does in it, which follows from the build alone.
TEST(MemoryPage, EachRowOfTheDosBoxTableFollowsFromTheBuild) {
    const dosmemory::MemoryNeeds& needs = build().zol3d;
    std::istringstream lines(ts::readText(MEMORY_PAGE));
    const std::regex row(R"(\| -([0-9]+) \| ([0-9]+) paragraphs \| ([0-9]+) KB \| (.*) \|)");
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| -", 0) != 0) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << MEMORY_PAGE << ": a row this test cannot read: " << line;
        ++rows;
        const unsigned block = unsigned(std::stoul(m[2]));
        const char* expected = block >= needs.run            ? "runs"
                               : block >= needs.exitSequence ? "\"Not enough memory\", exit sequence"
                               : block >= needs.load         ? "\"Not enough memory\", back at once"
                                                             : "DOS cannot load the file";
        EXPECT_EQ(m[4].str(), expected) << MEMORY_PAGE << ", LOADFIX -" << m[1] << ": a block of " << block
                                        << " paragraphs, where ZOL3D.COM runs in " << needs.run
                                        << ", its exit sequence in " << needs.exitSequence << " and DOS loads it into "
                                        << needs.load;
    }
    EXPECT_GT(rows, 0) << "no row of the table found in " << MEMORY_PAGE;
}

// The build writes the memory ZOL3D.COM needs into the DOS read-me, in
// whole kilobytes rounded up and in bytes.
TEST(DosReadMe, SaysTheMemoryZol3dNeedsInThisBuild) {
    const unsigned bytes = build().zol3d.run * 16;
    const std::string expected = std::to_string((bytes + 1023) / 1024) + " KB (" + grouped(bytes) + " bytes)";
    const auto found = figuresOf(flowed(ts::readText(DOS_README)),
                                 "and ([0-9]+ KB \\([0-9,]+ bytes\\)) of free conventional memory for ZOL3D");
    ASSERT_EQ(found.size(), 1u) << DOS_README << " does not say once how much memory ZOL3D needs";
    EXPECT_EQ(found[0].second, expected) << DOS_README;
}

TEST(Figures, AreWrittenAsThePagesWriteThem) {
    EXPECT_EQ(grouped(7), "7");
    EXPECT_EQ(grouped(999), "999");
    EXPECT_EQ(grouped(13216), "13,216");
    EXPECT_EQ(grouped(1234567), "1,234,567");
    EXPECT_EQ(size(4096), "4 KB");
    EXPECT_EQ(size(512), "512 bytes");
    EXPECT_EQ(size(9632), "9,632 bytes");
    EXPECT_EQ(flowed("a  stack\r\nof 4\tKB"), "a stack of 4 KB");
}

}  // namespace

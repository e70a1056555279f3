// The end screen's reader: parts in their places, the mistakes it names
// (a part left without text, one given that the screen lacks, text over
// text or off the screen), and the comparison's cells that may hold
// anything. The fixture itself reads without a mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/end_screen.h"

namespace ts = testsupport;

namespace {

const char* const small =
    "# a comment\n"
    "part top\n"
    "one\n"
    "\n"
    "three\n"
    "end\n"
    " 0|{top}\n"
    "10|a{key}c{rest}\n"
    "cursor 10 3\n";

std::vector<std::string> blankRowsWith(std::vector<std::pair<int, std::string>> rows) {
    std::vector<std::string> out(ts::EndScreen::rowCount);
    for (auto& [row, text] : rows) out[static_cast<size_t>(row)] = text;
    return out;
}

TEST(EndScreen, PartsStandInTheirPlaces) {
    const ts::EndScreen s = ts::EndScreen::parse(small);
    ASSERT_EQ(s.error(), "");
    EXPECT_EQ(s.cursorRow, 10);
    EXPECT_EQ(s.cursorColumn, 3);
    EXPECT_EQ(s.lines("top"), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(s.written("top"), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(s.written("top", "\n"), "one\n\nthree\n");

    struct Case {
        const char* what;
        ts::Parts given;
        std::vector<std::string> rows;
    };
    const std::string any(80, ts::EndScreen::anyCell);
    const Case cases[] = {
        {"the file's text", {{"key", "b"}, {"rest", ""}}, blankRowsWith({{0, "one"}, {2, "three"}, {10, "abc"}})},
        {"another in its place",
         {{"top", "q"}, {"key", "b"}, {"rest", " d"}},
         blankRowsWith({{0, "q"}, {10, "abc d"}})},
        {"none in its place", {{"top", ""}, {"key", "\nx"}, {"rest", ""}}, blankRowsWith({{10, "a"}, {11, "xc"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ts::EndScreen::Rows r = s.rows(c.given);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.rows, c.rows);
    }
    const ts::EndScreen::Rows placed = s.rows({{"key", "b"}, {"rest", ""}});
    EXPECT_EQ(placed.places.at("top").row, 0);
    EXPECT_EQ(placed.places.at("key").row, 10);
    EXPECT_EQ(placed.places.at("key").column, 1);
    EXPECT_EQ(placed.places.at("rest").column, 3);

    // Anything from its place to the end of the screen.
    const ts::EndScreen::Rows open = s.rows({{"key", "b"}, {"rest", ts::EndScreen::anything}});
    EXPECT_EQ(open.error, "");
    ASSERT_EQ(open.rows.size(), 25u);
    EXPECT_EQ(open.rows[10], "abc" + any.substr(3));
    for (size_t row = 11; row < 25; ++row) EXPECT_EQ(open.rows[row], any) << row;
}

TEST(EndScreen, MistakesAreNamed) {
    const ts::EndScreen s = ts::EndScreen::parse(small);
    struct Case {
        ts::Parts given;
        const char* error;
    };
    const Case cases[] = {
        {{{"key", "b"}}, "no text for the part {rest}\n"},
        {{{"key", "b"}, {"rest", ""}, {"prompt", "C:\\>"}}, "the screen has no part {prompt}\n"},
        {{{"key", "b"}, {"rest", ""}, {"top", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nx"}},
         "text over text at row 10, column 0\n"},
        {{{"key", std::string(79, 'b')}, {"rest", ""}}, "text beyond the screen at row 10, column 80\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(s.rows(c.given).error, c.error);
    }
    struct FileCase {
        const char* text;
        const char* error;
    };
    const FileCase files[] = {
        {" 0|x\ncursor 0 1\n 0|y\n", "line 3: row 0 again, or no such row\n"},
        {" 0|x\n", "no cursor\n"},
        {"part x\n 0|{x}\ncursor 0 0\n", "part x has no end\nno cursor\n"},
        {"cursor 0 0\nrow 3\n", "line 2: neither a row, a part nor the cursor\n"},
    };
    for (const FileCase& f : files) EXPECT_EQ(ts::EndScreen::parse(f.text).error(), f.error) << f.text;
    EXPECT_EQ(ts::EndScreen::parse("cursor 0 0\n 0|a{b\n").rows({}).error, "row 0: a { without its }\n");
}

TEST(EndScreen, AComparisonNamesTheRowsThatDiffer) {
    std::vector<std::string> wanted = blankRowsWith({{0, "ab"}, {3, "x" + std::string(1, ts::EndScreen::anyCell)}});
    EXPECT_TRUE(ts::sameRows(blankRowsWith({{0, "ab"}, {3, "x?"}}), wanted));
    EXPECT_TRUE(ts::sameRows(blankRowsWith({{0, "ab  "}, {3, "x"}}), wanted));  // blanks at the end are blanks
    const testing::AssertionResult r = ts::sameRows(blankRowsWith({{0, "ac"}, {3, "yz"}}), wanted);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("row 0 is  \"ac\"\n       not \"ab\""), std::string::npos) << r.message();
    EXPECT_NE(std::string(r.message()).find("row 3 is  \"yz\""), std::string::npos) << r.message();
    EXPECT_FALSE(ts::sameRows(std::vector<std::string>(24), std::vector<std::string>(25)));
    EXPECT_EQ(ts::inkOf({"ab c", ""}), (std::vector<std::string>{"## #", ""}));
    EXPECT_EQ(ts::screenRows(std::string(80, ' ') + "x "), (std::vector<std::string>{"", "x"}));
    // A picture of 2 x 3 pixels a cell, lit at (3, 4) and (159, 74): cells (1, 1) and (24, 79).
    const std::vector<std::string> ink =
        ts::inkOfPicture(160, 75, [](int x, int y) { return (x == 3 && y == 4) || (x == 159 && y == 74); });
    ASSERT_EQ(ink.size(), 25u);
    EXPECT_EQ(ink[1], " #");
    EXPECT_EQ(ink[24], std::string(79, ' ') + "#");
    for (int row : {0, 2, 23}) EXPECT_EQ(ink[static_cast<size_t>(row)], "") << row;
}

TEST(EndScreen, TheFixtureReads) {
    const ts::EndScreen& s = ts::EndScreen::expected();
    EXPECT_EQ(s.error(), "");
    EXPECT_EQ(s.rows({{"key", "k"}, {"then", ""}}).error, "");
    EXPECT_FALSE(s.lines("note").empty());
}

}  // namespace

// The exit sequence's end screen as tests/common/end_screen.txt gives it
// (the file says its form): the 25 rows with the parts that differ from one
// run to another filled in by the test, ZOL.COM's note as it writes it, the
// cursor. tests/web/support.js reads the same file for the page's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/process.h"

namespace testsupport {

// The text of each part a test gives, its lines separated by '\n'.
using Parts = std::map<std::string, std::string>;

class EndScreen {
public:
    static constexpr int rowCount = 25, columnCount = 80;
    // In rows(): a cell that may hold anything.
    static constexpr char anyCell = '\x7f';
    // A part's text that stands for anything, from the part's place to the
    // end of the screen.
    static inline const std::string anything{anyCell};

    // The fixture named by ZOL_END_SCREEN, read once.
    static const EndScreen& expected() {
        static const EndScreen screen = parse(readText(ZOL_END_SCREEN));
        return screen;
    }

    static EndScreen parse(const std::string& text) {
        EndScreen s;
        std::istringstream in(text);
        std::string line, part;
        std::vector<std::string> partLines;
        bool inPart = false;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string where = "line " + std::to_string(number) + ": ";
            const size_t bar = line.find('|');
            if (inPart && line == "end") {
                inPart = false;
                std::string joined;
                for (size_t i = 0; i < partLines.size(); ++i) joined += (i ? "\n" : "") + partLines[i];
                s.parts_[part] = joined;
            } else if (inPart) {
                partLines.push_back(line);
            } else if (line.rfind("part ", 0) == 0) {
                part = line.substr(5);
                partLines.clear();
                inPart = true;
            } else if (line.rfind("cursor ", 0) == 0) {
                std::istringstream(line.substr(7)) >> s.cursorRow >> s.cursorColumn;
            } else if (bar != std::string::npos && bar > 0 && line.find_first_not_of(" 0123456789") == bar) {
                const int row = std::atoi(line.substr(0, bar).c_str());
                if (row >= rowCount || s.rows_.count(row))
                    s.error_ += where + "row " + std::to_string(row) + " again, or no such row\n";
                s.rows_[row] = line.substr(bar + 1);
            } else if (!line.empty() && line[0] != '#') {
                s.error_ += where + "neither a row, a part nor the cursor\n";
            }
        }
        if (inPart) s.error_ += "part " + part + " has no end\n";
        if (s.cursorRow < 0) s.error_ += "no cursor\n";
        return s;
    }

    // What is wrong with the file; empty when nothing.
    const std::string& error() const { return error_; }

    // The part's text as the file gives it; its lines; and its lines each
    // ended by CR LF, as ZOL.COM writes its note, or by `ending` (LF: as the
    // native front ends put the console's lines on standard output).
    const std::string& part(const std::string& name) const { return parts_.at(name); }
    std::vector<std::string> lines(const std::string& name) const {
        std::vector<std::string> out;
        std::istringstream in(part(name));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    std::string written(const std::string& name, const std::string& ending = "\r\n") const {
        std::string out;
        for (const std::string& line : lines(name)) out += line + ending;
        return out;
    }

    struct Place {
        int row = -1, column = -1;
    };
    struct Rows {
        std::vector<std::string> rows;        // 25, blanks at their ends dropped
        std::map<std::string, Place> places;  // where each part begins
        std::string error;                    // what was wrong; empty when nothing
    };

    // The screen with each part in its place: the text `given` has for it,
    // or else the file's. The error names a part left without text, one
    // given that the screen does not have, and text that runs off the
    // screen or over other text.
    Rows rows(const Parts& given) const {
        Rows out;
        std::vector<std::string> cells(rowCount, std::string(columnCount, ' '));
        std::vector<std::vector<bool>> filled(rowCount, std::vector<bool>(columnCount));
        std::map<std::string, bool> used;
        int row = 0, column = 0;
        auto put = [&](char c) {
            if (row >= rowCount || column >= columnCount) {
                out.error += "text beyond the screen at row " + std::to_string(row) + ", column " +
                             std::to_string(column) + "\n";
                return;
            }
            if (filled[row][column])
                out.error +=
                    "text over text at row " + std::to_string(row) + ", column " + std::to_string(column) + "\n";
            filled[row][column] = true;
            cells[row][column++] = c;
        };
        for (const auto& [number, text] : rows_) {
            row = number;
            column = 0;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] != '{') {
                    put(text[i]);
                    continue;
                }
                const size_t close = text.find('}', i);
                if (close == std::string::npos) {
                    out.error += "row " + std::to_string(number) + ": a { without its }\n";
                    break;
                }
                const std::string name = text.substr(i + 1, close - i - 1);
                i = close;
                const auto g = given.find(name);
                const auto own = parts_.find(name);
                if (g == given.end() && own == parts_.end()) {
                    out.error += "no text for the part {" + name + "}\n";
                    continue;
                }
                used[name] = true;
                out.places[name] = Place{row, column};
                const std::string& value = g != given.end() ? g->second : own->second;
                if (value == anything) {
                    while (row < rowCount) {
                        put(anyCell);
                        if (column == columnCount) ++row, column = 0;
                    }
                    continue;
                }
                for (char c : value) {
                    if (c == '\n') ++row, column = 0;
                    else put(c);
                }
            }
        }
        for (const auto& [name, text] : given)
            if (!used[name]) out.error += "the screen has no part {" + name + "}\n";
        for (std::string& r : cells) out.rows.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
        out.error = error_ + out.error;
        return out;
    }

    int cursorRow = -1, cursorColumn = -1;

private:
    std::map<int, std::string> rows_;
    std::map<std::string, std::string> parts_;
    std::string error_;
};

// The rows of an 80 x 25 text screen from its characters (one a cell, row
// after row), blanks at their ends dropped.
inline std::vector<std::string> screenRows(const std::string& characters) {
    std::vector<std::string> rows;
    for (size_t at = 0; at < characters.size(); at += EndScreen::columnCount) {
        const std::string row = characters.substr(at, EndScreen::columnCount);
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return rows;
}

// Where a picture shows only which cells hold something: '#' for each cell
// of the rows that is not blank.
inline std::vector<std::string> inkOf(const std::vector<std::string>& rows) {
    std::vector<std::string> ink;
    for (const std::string& row : rows) {
        std::string r;
        for (char c : row) r += c == ' ' || c == EndScreen::anyCell ? c : '#';
        ink.push_back(r);
    }
    return ink;
}

// The cells of a text screen's picture (80 x 25 of them across its width
// and height) that hold ink: '#' where lit(x, y) holds for a pixel of the
// cell, blanks at the rows' ends dropped.
template <class Lit>
std::vector<std::string> inkOfPicture(int width, int height, Lit lit) {
    const int w = width / EndScreen::columnCount, h = height / EndScreen::rowCount;
    std::string cells;
    for (int row = 0; row < EndScreen::rowCount; ++row)
        for (int column = 0; column < EndScreen::columnCount; ++column) {
            bool ink = false;
            for (int y = row * h; y < row * h + h && !ink; ++y)
                for (int x = column * w; x < column * w + w && !ink; ++x) ink = lit(x, y);
            cells += ink ? '#' : ' ';
        }
    return screenRows(cells);
}

// The rows seen against the rows wanted (an anyCell there matches any
// cell): the rows that differ, when any does.
inline testing::AssertionResult sameRows(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
    auto cell = [](const std::vector<std::string>& rows, size_t row, size_t column) {
        return row < rows.size() && column < rows[row].size() ? rows[row][column] : ' ';
    };
    std::string differing;
    for (size_t row = 0; row < static_cast<size_t>(EndScreen::rowCount); ++row) {
        bool same = true;
        for (size_t column = 0; column < static_cast<size_t>(EndScreen::columnCount); ++column) {
            const char w = cell(wanted, row, column);
            same = same && (w == EndScreen::anyCell || w == cell(seen, row, column));
        }
        if (!same)
            differing += "\nrow " + std::to_string(row) + " is  \"" + (row < seen.size() ? seen[row] : "") +
                         "\"\n       not \"" + (row < wanted.size() ? wanted[row] : "") + "\"";
    }
    if (seen.size() != static_cast<size_t>(EndScreen::rowCount))
        differing += "\n" + std::to_string(seen.size()) + " rows, not " + std::to_string(EndScreen::rowCount);
    if (differing.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the end screen differs:" << differing;
}

}  // namespace testsupport

// Helpers of the native front ends' tests: those of every test that starts
// processes or reads pictures, and the capture tool's frames.tsv.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/images.h"
#include "tests/common/process.h"
#include "tests/common/xvfb.h"

namespace testsupport {

// frames.tsv: the header's names and the rows' fields.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    int column(const std::string& name) const {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        return -1;
    }
    const std::string& cell(size_t row, const std::string& name) const { return rows.at(row).at(column(name)); }
};

inline Table readTsv(const std::string& path) {
    Table t;
    std::istringstream in(readText(path));
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::string f;
        std::istringstream ls(line);
        while (std::getline(ls, f, '\t')) fields.push_back(f);
        if (first) t.header = fields;
        else t.rows.push_back(fields);
        first = false;
    }
    return t;
}

}  // namespace testsupport

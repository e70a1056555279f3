// The keys of a desktop entry, as the package tests read them.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "tests/common/process.h"

namespace testsupport {

// The keys of the entry's [Desktop Entry] group and their values.
inline std::map<std::string, std::string> desktopKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(readText(path));
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') group = line;
        else if (group == "[Desktop Entry]" && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

}  // namespace testsupport

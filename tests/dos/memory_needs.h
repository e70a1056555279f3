// What a .COM file of the DOS build needs of the memory DOS gives it, read
// from the file and from the map that the linker wrote beside it
// (FILE.map), as the start-up code of platform/dos/start.S uses the
// symbols of platform/dos/com.ld.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "tests/native/support.h"

namespace dosmemory {

// The value the linker gave a symbol of its script, from the map's line
// "0x0000033a    __memory_paragraphs = (__stack_top / 0x10)"; nothing when
// the map has no such line.
inline std::optional<unsigned> mapSymbol(const std::string& map, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(map, m, std::regex("0x([0-9a-f]+) +" + name + " = "))) return std::nullopt;
    return unsigned(std::stoul(m[1], nullptr, 16));
}

// In paragraphs: the block the program keeps to run (the PSP, the image,
// the BSS and the stack), the smaller one it keeps when it got less (where
// ZOL3D.COM's exit sequence runs), and the least block that DOS loads the
// file into (the PSP and the file). In bytes: the file and the two stacks.
struct MemoryNeeds {
    unsigned run = 0;
    unsigned exitSequence = 0;
    unsigned load = 0;
    unsigned file = 0;
    unsigned stack = 0;
    unsigned exitStack = 0;
};

inline ::testing::AssertionResult memoryNeeds(const std::string& com, MemoryNeeds& needs) {
    const std::string map = testsupport::readText(com + ".map");
    struct Symbol {
        const char* name;
        unsigned& value;
    };
    for (const Symbol& s : {Symbol{"__memory_paragraphs", needs.run}, Symbol{"__exit_paragraphs", needs.exitSequence},
                            Symbol{"STACK_SIZE", needs.stack}, Symbol{"EXIT_STACK_SIZE", needs.exitStack}}) {
        const std::optional<unsigned> value = mapSymbol(map, s.name);
        if (!value) return ::testing::AssertionFailure() << "no " << s.name << " in " << com << ".map";
        s.value = *value;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(com, error);
    if (error) return ::testing::AssertionFailure() << com << ": " << error.message();
    needs.file = unsigned(size);
    needs.load = (0x100 + needs.file + 15) / 16;
    return ::testing::AssertionSuccess();
}

}  // namespace dosmemory

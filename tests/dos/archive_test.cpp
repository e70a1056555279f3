// The DOS release archive: what a DOS unzipper of the PKZIP 2 era can
// unpack (8.3 names, no folders, stored or deflated, nothing needing a later
// version), holding exactly the build's ZOL3D.COM and ZOL.COM and a
// README.TXT that DOS shows as it is: CR LF line ends, plain ASCII, under
// 80 columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "tests/native/support.h"

namespace ts = testsupport;

namespace {

struct Entry {
    std::string name;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localOffset = 0;
};

uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1)) << 8);
}
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | uint32_t{u16(b, at + 2)} << 16; }

// The central directory, read through the end record; empty on a malformed
// archive (with a failure).
std::vector<Entry> centralDirectory(const std::string& zip) {
    std::vector<Entry> entries;
    const size_t end = zip.rfind(std::string("PK\5\6", 4));
    if (end == std::string::npos || end + 22 > zip.size()) {
        ADD_FAILURE() << "no end of central directory record";
        return entries;
    }
    EXPECT_EQ(u16(zip, end + 4), 0) << "a multi-disk archive";
    const uint16_t count = u16(zip, end + 10);
    size_t at = u32(zip, end + 16);
    for (uint16_t i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || zip.compare(at, 4, std::string("PK\1\2", 4)) != 0) {
            ADD_FAILURE() << "central directory entry " << i << " is broken";
            return {};
        }
        Entry e;
        e.versionNeeded = u16(zip, at + 6);
        e.flags = u16(zip, at + 8);
        e.method = u16(zip, at + 10);
        e.compressedSize = u32(zip, at + 20);
        e.size = u32(zip, at + 24);
        const uint16_t nameLength = u16(zip, at + 28);
        e.localOffset = u32(zip, at + 42);
        e.name = zip.substr(at + 46, nameLength);
        at += 46 + nameLength + u16(zip, at + 30) + u16(zip, at + 32);
        entries.push_back(e);
    }
    return entries;
}

// A name that DOS can store as it stands: 1 to 8 characters, optionally a
// dot and 1 to 3 more, upper-case letters, digits and the few signs DOS
// allows.
bool dosName(const std::string& name) {
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string::npos && extension.empty()) return false;
    auto allowed = [](const std::string& part) {
        for (char c : part)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string("!#$%&'()-@^_`{}~").find(c) != std::string::npos))
                return false;
        return true;
    };
    return allowed(base) && allowed(extension);
}

TEST(DosArchive, NameCheckTellsDosNamesFromOthers) {
    for (const char* good : {"ZOL3D.COM", "README.TXT", "A", "ABCDEFGH.XYZ", "_-~.1"}) EXPECT_TRUE(dosName(good)) << good;
    for (const char* bad : {"readme.txt", "ABCDEFGHI.TXT", "A.ABCD", "A.", ".TXT", "A B.TXT", "DOS/ZOL.COM", "A.B.C", ""})
        EXPECT_FALSE(dosName(bad)) << bad;
}

TEST(DosArchive, ADosUnzipperCanUnpackIt) {
    const std::string zip = ts::readText(DOS_ZIP);
    ASSERT_FALSE(zip.empty()) << DOS_ZIP;
    const std::vector<Entry> entries = centralDirectory(zip);
    std::map<std::string, Entry> byName;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        byName[e.name] = e;
        EXPECT_TRUE(dosName(e.name)) << "not an 8.3 name of DOS";
        EXPECT_LE(e.versionNeeded, 20) << "needs a later unzipper than version 2.0";
        EXPECT_TRUE(e.method == 0 || e.method == 8) << "method " << e.method;
        EXPECT_EQ(e.flags & 1, 0) << "encrypted";
        EXPECT_NE(e.size, 0xFFFFFFFFu) << "Zip64";
        // The local header begins where the directory says, with the same name.
        ASSERT_LE(size_t{e.localOffset} + 30 + e.name.size(), zip.size());
        EXPECT_EQ(zip.compare(e.localOffset, 4, std::string("PK\3\4", 4)), 0);
        EXPECT_EQ(zip.substr(e.localOffset + 30, u16(zip, e.localOffset + 26)), e.name);
    }
    EXPECT_EQ(entries.size(), byName.size()) << "a name twice";
    EXPECT_EQ(byName.size(), 3u);
    for (const char* name : {"ZOL3D.COM", "ZOL.COM", "README.TXT"}) {
        ASSERT_TRUE(byName.count(name)) << name << " is missing";
        EXPECT_EQ(byName[name].size, ts::readText(std::string(BUILD_DOS_DIR) + "/" + name).size()) << name;
    }
}

// The archive unpacked by another implementation (CMake's libarchive).
std::string unpack() {
    const std::string dir = ts::makeTempDir("dos-zip");
    const ts::Result r = ts::run({CMAKE_COMMAND_PATH, "-E", "chdir", dir, CMAKE_COMMAND_PATH, "-E", "tar", "xf", DOS_ZIP});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return dir;
}

TEST(DosArchive, HoldsTheBuildsProgramsAndItsReadMe) {
    const std::string dir = unpack();
    for (const char* name : {"ZOL3D.COM", "ZOL.COM", "README.TXT"})
        EXPECT_EQ(ts::readText(dir + "/" + name), ts::readText(std::string(BUILD_DOS_DIR) + "/" + name)) << name;
}

TEST(DosArchive, ReadMeIsPlainAsciiWithCrLfUnder80Columns) {
    const std::string text = ts::readText(unpack() + "/README.TXT");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line has no CR LF";
    int lineNumber = 1;
    size_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            EXPECT_EQ(text[i + 1], '\n') << "line " << lineNumber << ": CR without LF";
            EXPECT_LT(column, 80u) << "line " << lineNumber << " is " << column << " columns wide";
            ++i;
            ++lineNumber;
            column = 0;
        } else {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << lineNumber << ": byte " << int{c};
            ++column;
        }
    }
    EXPECT_NE(text.find("Version " EXPECTED_VERSION "\r\n"), std::string::npos);
}

}  // namespace

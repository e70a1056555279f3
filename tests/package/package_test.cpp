// What a user installs, as the user meets it: the tree of cmake --install
// under a prefix and the Debian package (unpacked with dpkg -x into a scratch
// root). The files are in their places and nothing else is; the programs run
// from there and make the same pictures as the build's; man finds and
// renders the pages; the desktop entry passes desktop-file-validate and
// its icon is there at every size; the package depends on the libraries
// the programs load and passes lintian.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/native/support.h"
#include "tests/package/desktop_entry.h"

namespace fs = std::filesystem;
namespace ts = testsupport;

namespace {

const std::string prefix = PREFIX_DIR;
const std::string version = EXPECTED_VERSION;

// The desktop entry, and its icon at the hicolor theme's sizes.
const std::string desktopEntry = "share/applications/zol3d.desktop";
const int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
std::string iconFile(const std::string& name, int size) {
    const std::string n = std::to_string(size);
    return "share/icons/hicolor/" + n + "x" + n + "/apps/" + name + ".png";
}

// Relative to the prefix, or to usr/ in the package.
const std::set<std::string> releaseFiles = [] {
    std::set<std::string> files = {
        "bin/zol3d",
        "bin/zol3d-capture",
        "share/doc/zol3d/LICENSE",
        "share/doc/zol3d/README.md",
        "share/doc/zol3d/changelog.gz",
        "share/doc/zol3d/copyright",
        "share/man/man1/zol3d-capture.1.gz",
        "share/man/man1/zol3d.1.gz",
        "share/zol3d/dos/README.TXT",
        "share/zol3d/dos/ZOL.COM",
        "share/zol3d/dos/ZOL3D.COM",
        desktopEntry,
    };
    for (int size : iconSizes) files.insert(iconFile("zol3d", size));
    return files;
}();
const std::set<std::string> programs = {"bin/zol3d", "bin/zol3d-capture"};

std::set<std::string> filesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) files.insert(fs::relative(e.path(), root).string());
    return files;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The one .deb that the fixture made.
std::string debFile() {
    std::string found;
    for (const auto& e : fs::directory_iterator(DEB_DIR))
        if (e.path().extension() == ".deb") {
            EXPECT_TRUE(found.empty()) << "more than one package: " << found << ", " << e.path();
            found = e.path().string();
        }
    return found;
}

// The package unpacked into a scratch root; its usr/ folder.
std::string unpackDeb() {
    const std::string deb = debFile();
    const std::string root = ts::makeTempDir("deb-root");
    const ts::Result r = ts::run({"dpkg", "-x", deb, root});
    EXPECT_EQ(r.status, 0) << r.err;
    return root + "/usr";
}

// Runs a zol3d-capture of two frames into dir; the exit status.
int capture(const std::string& binary, const std::string& dir) {
    const ts::Result r = ts::run({binary, "--frames", "2", "--out", dir, "0.05"}, {{}, {"COMSPEC"}});
    EXPECT_EQ(r.err, "");
    return r.status;
}

// The installed zol3d-capture makes exactly the files that the build's does.
void expectSameCaptureAsTheBuild(const std::string& installed) {
    const std::string dir = ts::makeTempDir("installed-capture");
    ASSERT_EQ(capture(BUILD_CAPTURE, dir + "/build"), 0);
    ASSERT_EQ(capture(installed, dir + "/installed"), 0);
    const std::set<std::string> files = filesUnder(dir + "/build");
    EXPECT_EQ(files, (std::set<std::string>{"frame-0001.png", "frame-0002.png", "frames.tsv"}));
    EXPECT_EQ(filesUnder(dir + "/installed"), files);
    for (const std::string& f : files)
        EXPECT_EQ(ts::readText(dir + "/installed/" + f), ts::readText(dir + "/build/" + f)) << f;
}

// The installed programs: no run path (nothing is looked up in the build
// tree), every library found, and both answer --version without a display.
void expectProgramsStandAlone(const std::string& root) {
    for (const std::string& p : programs) {
        SCOPED_TRACE(p);
        const ts::Result dynamic = ts::run({"readelf", "-d", root + "/" + p});
        ASSERT_EQ(dynamic.status, 0) << dynamic.err;
        EXPECT_EQ(dynamic.out.find("RPATH"), std::string::npos) << dynamic.out;
        EXPECT_EQ(dynamic.out.find("RUNPATH"), std::string::npos) << dynamic.out;
        const ts::Result libraries = ts::run({"ldd", root + "/" + p});
        EXPECT_EQ(libraries.status, 0) << libraries.err;
        EXPECT_EQ(libraries.out.find("not found"), std::string::npos) << libraries.out;
    }
    for (const char* name : {"zol3d", "zol3d-capture"}) {
        const ts::Result r = ts::run({root + "/bin/" + name, "--version"}, {{}, {"DISPLAY", "WAYLAND_DISPLAY"}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, name + (" " + version) + "\n" ZOL_EXPECTED_LICENCE "\n");
    }
}

// The shared libraries a program needs, by soname.
std::vector<std::string> neededLibraries(const std::string& program) {
    const ts::Result r = ts::run({"readelf", "-d", program});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find("(NEEDED)");
        if (open == std::string::npos) continue;
        const size_t from = line.find('[', open), to = line.find(']', open);
        if (from != std::string::npos && to != std::string::npos) names.push_back(line.substr(from + 1, to - from - 1));
    }
    return names;
}

// The desktop entry under root passes desktop-file-validate without a word
// and starts zol3d from root's bin/ with the usual step, with no terminal:
// the whole run, its note and final key included, is in the window. Its
// icon is at every size, a square PNG of the logo: lines on black that
// reach across the square.
void expectDesktopEntryAndIcons(const std::string& root) {
    const std::string entry = root + "/" + desktopEntry;
    const ts::Result check = ts::run({"desktop-file-validate", entry});
    ASSERT_NE(check.status, -1) << "desktop-file-validate did not run; ./test installs it (scripts/packages-test.txt)";
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out + check.err, "");

    const std::map<std::string, std::string> keys = ts::desktopKeys(entry);
    auto key = [&](const std::string& name) { return keys.count(name) ? keys.at(name) : "(none)"; };
    EXPECT_EQ(key("Type"), "Application");
    EXPECT_EQ(key("Exec"), "zol3d 0.05");
    EXPECT_EQ(key("Terminal"), "false");
    EXPECT_TRUE(fs::is_regular_file(root + "/bin/" + key("TryExec"))) << key("TryExec");

    for (int size : iconSizes) {
        SCOPED_TRACE(size);
        const ts::RgbImage icon = ts::readPng(root + "/" + iconFile(key("Icon"), size));
        ASSERT_TRUE(icon.ok()) << icon.error;
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
        int lit = 0, left = size, right = -1, top = size, bottom = -1;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                const uint8_t* p = icon.at(x, y);
                if (p[0] + p[1] + p[2] == 0) continue;
                ++lit;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        const double share = static_cast<double>(lit) / (size * size);
        EXPECT_GT(share, 0.05) << "too little of the logo";
        EXPECT_LT(share, 0.6) << "more line than black";
        EXPECT_GE(std::max(right - left, bottom - top) + 1, size * 9 / 10) << "the logo does not fill the square";
    }
}

TEST(InstallTree, HoldsTheReleaseFilesAndNothingElse) {
    EXPECT_EQ(filesUnder(prefix), releaseFiles);
    for (const std::string& f : releaseFiles) {
        struct stat st {};
        ASSERT_EQ(stat((prefix + "/" + f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 07777, programs.count(f) ? 0755u : 0644u) << f;
    }
    // The DOS programs and the documents as built and written.
    for (const char* f : {"ZOL3D.COM", "ZOL.COM", "README.TXT"})
        EXPECT_EQ(ts::readText(prefix + "/share/zol3d/dos/" + f), ts::readText(std::string(BUILD_DOS_DIR) + "/" + f))
            << f;
    for (const char* f : {"README.md", "LICENSE"})
        EXPECT_EQ(ts::readText(prefix + "/share/doc/zol3d/" + f), ts::readText(std::string(SOURCE_DIR) + "/" + f)) << f;
}

TEST(InstallTree, ProgramsRunFromThePrefix) {
    expectProgramsStandAlone(prefix);
    expectSameCaptureAsTheBuild(prefix + "/bin/zol3d-capture");
}

TEST(InstallTree, DesktopEntryStartsZol3dAndItsIconIsThereAtEverySize) { expectDesktopEntryAndIcons(prefix); }

TEST(InstallTree, ManFindsThePagesThroughThePathAndRendersThemCleanly) {
    // With the prefix's bin/ on PATH and no MANPATH, man looks in the
    // prefix's share/man/ by itself: "man zol3d" works after the install.
    const ts::Environment env{{"PATH=" + prefix + "/bin:/usr/bin:/bin", "LC_ALL=C.UTF-8", "MANWIDTH=80"},
                              {"MANPATH"}};
    struct Page {
        std::string name;
        std::vector<std::string> sections;
    };
    const Page pages[] = {
        {"zol3d",
         {"SYNOPSIS", "STEP", "OPTIONS", "MOUSE AND KEYS", "EXIT SEQUENCE", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"}},
        {"zol3d-capture", {"SYNOPSIS", "OPTIONS", "SCRIPT", "OUTPUT", "EXIT STATUS", "EXAMPLES"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        const std::string file = prefix + "/share/man/man1/" + page.name + ".1.gz";
        const ts::Result where = ts::run({"man", "-w", page.name}, env);
        EXPECT_EQ(where.status, 0) << where.err;
        EXPECT_EQ(where.out, file + "\n");
        // groff's warnings, as lintian asks for them.
        const ts::Result check = ts::run({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", file}, env);
        EXPECT_EQ(check.status, 0);
        EXPECT_EQ(check.err, "");
        const ts::Result text = ts::run({"man", "-l", file}, env);
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("zol3d " + version), std::string::npos) << "no version in the footer";
        for (const std::string& s : page.sections)
            EXPECT_NE(text.out.find("\n" + s), std::string::npos) << "no section " << s;
    }
}

TEST(DebianPackage, FieldsNameTheProjectAndDependOnTheLibrariesTheProgramsLoad) {
    const std::string deb = debFile();
    ASSERT_FALSE(deb.empty());
    const ts::Result arch = ts::run({"dpkg", "--print-architecture"});
    ASSERT_EQ(arch.status, 0);
    EXPECT_EQ(fs::path(deb).filename().string(), "zol3d_" + version + "_" + firstLine(arch.out) + ".deb");
    auto field = [&](const std::string& name) {
        const ts::Result r = ts::run({"dpkg-deb", "-f", deb, name});
        EXPECT_EQ(r.status, 0) << r.err;
        return firstLine(r.out);
    };
    EXPECT_EQ(field("Package"), "zol3d");
    EXPECT_EQ(field("Version"), version);
    EXPECT_EQ(field("Architecture"), firstLine(arch.out));
    EXPECT_EQ(field("Maintainer").rfind("The zol3d developers <", 0), 0u) << field("Maintainer");

    // Each library that a program of the package needs, traced to the
    // Debian package that holds it for this architecture, is a dependency.
    std::set<std::string> depends;
    {
        std::istringstream list(field("Depends"));
        for (std::string item; std::getline(list, item, ',');) {
            item.erase(0, item.find_first_not_of(' '));
            depends.insert(item.substr(0, item.find_first_of(" (")));
        }
    }
    const ts::Result multiarch = ts::run({"dpkg-architecture", "-qDEB_HOST_MULTIARCH"});
    ASSERT_EQ(multiarch.status, 0) << multiarch.err;
    const std::string usr = unpackDeb();
    std::set<std::string> holders;
    for (const std::string& p : programs)
        for (const std::string& soname : neededLibraries(usr + "/" + p)) {
            const ts::Result owner = ts::run({"dpkg", "-S", "*/" + firstLine(multiarch.out) + "/" + soname});
            ASSERT_EQ(owner.status, 0) << soname << ": " << owner.err;
            const std::string line = firstLine(owner.out);
            holders.insert(line.substr(0, line.find_first_of(":")));
        }
    EXPECT_TRUE(holders.count("libsdl2-2.0-0")) << "zol3d no longer needs SDL2?";
    for (const std::string& h : holders) EXPECT_TRUE(depends.count(h)) << h << " is not in Depends: " << field("Depends");
}

TEST(DebianPackage, InstallsWhatCmakeInstallDoesUnderUsr) {
    const std::string usr = unpackDeb();
    EXPECT_EQ(filesUnder(usr), releaseFiles);
    // The same bytes, but for the programs, which the package strips.
    for (const std::string& f : releaseFiles) {
        if (programs.count(f)) continue;
        EXPECT_EQ(ts::readText(usr + "/" + f), ts::readText(prefix + "/" + f)) << f;
    }
}

TEST(DebianPackage, DesktopEntryStartsZol3dAndItsIconIsThereAtEverySize) { expectDesktopEntryAndIcons(unpackDeb()); }

TEST(DebianPackage, InstalledCaptureRunsFromAScratchRoot) {
    const std::string usr = unpackDeb();
    expectProgramsStandAlone(usr);
    expectSameCaptureAsTheBuild(usr + "/bin/zol3d-capture");
}

TEST(DebianPackage, PassesLintianWithoutErrorsOrWarnings) {
    const std::string deb = debFile();
    ASSERT_FALSE(deb.empty());
    const ts::Result r = ts::run({"lintian", "--fail-on", "error,warning", "--display-info", "--tag-display-limit", "0", deb},
                                 {}, std::chrono::seconds(300));
    ASSERT_NE(r.status, -1) << "lintian did not run; ./test installs it (scripts/packages-test.txt)";
    // The report is kept in the test's output, info tags included.
    std::cout << "lintian " << fs::path(deb).filename().string() << ":\n" << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace

// The desktop entry of the installed tree used as a desktop's menu uses it:
// its command line, found through PATH, run with no terminal under an Xvfb
// of our own, opens zol3d's window under the entry's window class, and the
// whole run ends in that window: a key brings the note, a second key ends
// it with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/end_screen.h"
#include "tests/native/support.h"
#include "tests/package/desktop_entry.h"

// After the others: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ts = testsupport;
using namespace std::chrono_literals;

namespace {

const std::string prefix = PREFIX_DIR;

// A command line of a desktop entry without quotes or field codes (%f,
// %u...), which ours does not use: its words.
std::vector<std::string> words(const std::string& command) {
    std::vector<std::string> out;
    std::istringstream in(command);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The first executable file of that name in the folders of path, or the
// name itself when there is none.
std::string inPath(const std::string& name, const std::string& path) {
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
    return name;
}

TEST(DesktopLaunch, TheEntrysCommandOpensTheWindowAndKeysEndItThere) {
    std::map<std::string, std::string> keys = ts::desktopKeys(prefix + "/share/applications/zol3d.desktop");
    const std::string exec = keys["Exec"];
    ASSERT_EQ(exec.find_first_of("\"'%\\"), std::string::npos) << exec;

    ts::Xvfb server;
    ASSERT_TRUE(server.ok()) << server.error();
    Display* display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    struct Closer {
        Display* display;
        ~Closer() { XCloseDisplay(display); }
    } closer{display};
    const std::string dir = ts::makeTempDir("launch");
    // What a desktop gives it: the program looked up in the session's PATH
    // (here the prefix's bin/ first), its display, no terminal.
    const std::string path = prefix + "/bin:/usr/bin:/bin";
    std::vector<std::string> command = words(exec);
    ASSERT_FALSE(command.empty());
    command[0] = inPath(command[0], path);
    EXPECT_EQ(command[0], prefix + "/bin/zol3d");
    const ts::Environment env{{"PATH=" + path, "DISPLAY=" + server.display()},
                              {"COMSPEC", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    pid_t pid = ts::spawn(command, env, dir + "/out", dir + "/err");
    ASSERT_GT(pid, 0);
    // Ended, if a check below fails first, before the server goes.
    struct Ender {
        pid_t& pid;
        ~Ender() { ts::stop(pid); }
    } ender{pid};

    const ts::Environment x{{"DISPLAY=" + server.display()}, {}};
    auto xdotool = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t tool = ts::spawn(argv, x, dir + "/xdotool", dir + "/xdotool-err");
        int status = 0;
        if (tool <= 0 || !ts::waitFor(tool, 30s, status)) ts::stop(tool);
        return ts::readText(dir + "/xdotool");
    };
    const Window window = static_cast<Window>(
        std::strtoul(xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid)}).c_str(), nullptr, 10));
    ASSERT_NE(window, 0u) << "no window of zol3d appeared: " << ts::readText(dir + "/err");

    // The window class that the entry names, by which a dock or task bar
    // tells the window belongs to the entry.
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(display, window, &hint), 0);
    EXPECT_STREQ(hint.res_class, keys["StartupWMClass"].c_str());
    XFree(hint.res_name);
    XFree(hint.res_class);

    xdotool({"windowfocus", "--sync", std::to_string(window), "key", "space"});
    const std::string note = ts::EndScreen::expected().written("note", "\n");
    EXPECT_TRUE(ts::waitUntil([&] { return ts::readText(dir + "/out") == note; }, 20s))
        << "no note after the first key: " << ts::readText(dir + "/out");
    xdotool({"windowfocus", "--sync", std::to_string(window), "key", "space"});
    int status = 0;
    ASSERT_TRUE(ts::waitFor(pid, 20s, status)) << "the second key did not end it";
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << ts::readText(dir + "/err");
}

}  // namespace

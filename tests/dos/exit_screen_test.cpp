// The screen the exit sequence leaves, in DOSBox and on the emulated PC: the
// 4,000 bytes of the text screen (B800:0000) and the BIOS's cursor
// (0040:0050) after ZOL3D.COM and the real ZOL.COM have run and the final
// key was echoed, the same in both and the end screen of the tests'
// fixture. SCREEN.COM, run by the batch file right after ZOL3D.COM, writes
// DOSBox's to a file; the native program runs the same way out in a child
// process and sends its screen back through a pipe.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "note/zolcom.h"
#include "platform/emu/emu.h"
#include "tests/common/end_screen.h"
#include "tests/dos/dosbox.h"

using dosbox::Seconds;
using dosbox::Session;
using dosbox::Xvfb;
namespace ts = testsupport;

namespace {

constexpr size_t screenBytes = 4000;

struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's name; none: no argument at all
    bool mouse;
    bool logo;                           // the logo runs until a key ends it
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

// The native run: the key during the logo at its second frame, the final
// key 'k' (scan code 25h) when the wait begins. Text memory and then the
// cursor's column and row, as SCREEN.COM writes them.
std::string nativeScreen(const ExitCase& c) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int polls = 0;
        emu::Session session({.mousePresent = c.mouse,
                              .hooks = {.onKeyPoll = [&] {
                                            if (++polls == 2) emu::machine().pressKey(0x256B);
                                        },
                                        .waitForKey = [] { emu::machine().pressKey(0x256B); },
                                        .programs = {{emu::noteProgram, zolComMain}}}});
        emu::Machine& m = session.machine();
        emu::ArgumentVector arguments("ZOL3D", c.arguments);
        try {
            programMain(arguments.argc(), arguments.argv());
        } catch (const emu::ProgramExit&) {
        }
        std::string screen;
        for (uint16_t a = 0; a < screenBytes; ++a) screen.push_back(static_cast<char>(m.textMemory(a)));
        screen.push_back(static_cast<char>(m.cursorColumn));
        screen.push_back(static_cast<char>(m.cursorRow));
        const bool sent = write(fds[1], screen.data(), screen.size()) == static_cast<ssize_t>(screen.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::string screen;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) screen.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? screen : "";
}

// The characters of screen cells, the unprintable ones as dots.
std::string characters(const std::string& cells) {
    std::string text;
    for (size_t i = 0; i + 1 < cells.size(); i += 2) text.push_back(cells[i] >= 0x20 && cells[i] < 0x7F ? cells[i] : '.');
    return text;
}

// The rows that differ, as text, for a failure message.
std::string rowsThatDiffer(const std::string& dos, const std::string& native) {
    std::string out;
    for (size_t row = 0; row < 25; ++row) {
        const std::string a = dos.substr(row * 160, 160), b = native.substr(row * 160, 160);
        if (a == b) continue;
        out += "\nrow " + std::to_string(row) + " DOSBox: " + characters(a) + "\n       native: " + characters(b);
    }
    return out;
}

class ExitScreenTest : public ::testing::TestWithParam<ExitCase> {
protected:
    Xvfb x;
    Session session;
};

TEST_P(ExitScreenTest, TextScreenAndCursorEqualDosBoxs) {
    const ExitCase& c = GetParam();
    ASSERT_TRUE(x.ok()) << x.error();
    session.copyIn(ZOL3D_COM, "ZOL3D.COM");
    session.copyIn(REAL_ZOL_COM, "ZOL.COM");
    session.copyIn(SCREEN_COM, "SCREEN.COM");
    session.copyIn(NOMOUSE_COM, "NOMOUSE.COM");
    std::vector<std::string> lines = {"@echo off"};
    if (!c.mouse) lines.push_back("NOMOUSE.COM");
    std::string command = "ZOL3D.COM";
    for (const std::string& a : c.arguments) command += " " + a;
    lines.push_back(command);
    lines.push_back("SCREEN.COM");
    ASSERT_TRUE(session.start(x, lines)) << session.error() << session.log();
    if (c.logo) {
        // The logo first, then the key that ends it.
        ASSERT_TRUE(ts::waitUntil(
            [&] {
                const std::string shot = session.screenshot();
                return !shot.empty() && ts::readIndexedPng(shot).width == 320;
            },
            dosbox::toProgramLimit))
            << "no mode 13h picture";
    }
    // Keys until the batch file has gone on to SCREEN.COM: the wait flushes
    // those that came before it, and takes the first after. Without the
    // logo this also waits for DOSBox to start.
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            if (ts::fileExists(session.path("SCREEN.BIN")) && ts::readText(session.path("SCREEN.BIN")).size() == screenBytes + 2)
                return true;
            session.key("k");
            return false;
        },
        c.logo ? Seconds(60) : dosbox::toProgramLimit))
        << session.log();
    const std::string dos = ts::readText(session.path("SCREEN.BIN"));
    const std::string native = nativeScreen(c);
    ASSERT_EQ(native.size(), screenBytes + 2);
    EXPECT_TRUE(dos.substr(0, screenBytes) == native.substr(0, screenBytes))
        << rowsThatDiffer(dos, native);
    EXPECT_EQ(int{dos[screenBytes]}, int{native[screenBytes]}) << "cursor column";
    EXPECT_EQ(int{dos[screenBytes + 1]}, int{native[screenBytes + 1]}) << "cursor row";
    // Both are the end screen, with the echo of 'k'; SCREEN.COM runs right
    // after the program, before anything else comes on the screen.
    const ts::EndScreen& end = ts::EndScreen::expected();
    const ts::EndScreen::Rows want = end.rows({{"key", "k"}, {"then", ""}});
    ASSERT_EQ(want.error, "");
    for (const auto& [who, screen] : {std::pair{"DOSBox", dos}, std::pair{"native", native}}) {
        SCOPED_TRACE(who);
        EXPECT_TRUE(ts::sameRows(ts::screenRows(characters(screen.substr(0, screenBytes))), want.rows));
        EXPECT_EQ(int{screen[screenBytes + 1]}, end.cursorRow);
        EXPECT_EQ(int{screen[screenBytes]}, end.cursorColumn);
    }
    session.waitExit(Seconds(30));
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitScreenTest,
                         ::testing::Values(ExitCase{"keyDuringTheLogo", {"0.05"}, true, true},
                                           ExitCase{"stepAtTheLimit", {"0.3"}, true, false},
                                           ExitCase{"lettersForAStep", {"abc"}, true, false},
                                           ExitCase{"noStep", {}, true, false},
                                           ExitCase{"noMouseDriver", {"0.05"}, false, false}),
                         [](const ::testing::TestParamInfo<ExitCase>& p) { return std::string(p.param.name); });

}  // namespace

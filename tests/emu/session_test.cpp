// The session a front end holds: the machine started afresh with its setup,
// and its hooks and programs taken off when the session ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/emu/emu.h"
#include "tests/common/fresh_machine.h"

namespace {

using emu::Event;

// A program the session's DOS knows as C:\NOTE.COM.
int noteRuns = 0;
void noteProgram(int, char**) {
    ++noteRuns;
    dosTerminate(0);
}
const uint8_t noTail[] = {0, '\r'};

// What an earlier run leaves behind: the graphics mode with two pixels, a
// key, the log on, a mouse position, a hook.
void leaveARunBehind() {
    emu::Machine& m = emu::startMachine({.clock = emu::ClockMode::RealTime, .logging = true});
    biosSetVideoMode(0x13);
    storeByte(4, 9);  // chain-4: plane 0 at 4
    storeByte(7, 9);  // plane 3 at 4
    m.pressKey(0x1E61);
    m.setMouse(10, 20, 1);
    m.onModeSet = [](uint8_t) { ADD_FAILURE() << "the earlier run's hook"; };
}

struct SetupCase {
    const char* name;
    emu::ClockMode clock;
    bool logging;
    bool mousePresent;
};

void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }

class SessionSetupTest : public testing::TestWithParam<SetupCase> {};

TEST_P(SessionSetupTest, StartsAtPowerOnWithTheSetupAndEndsWithoutHooks) {
    const SetupCase& c = GetParam();
    leaveARunBehind();
    noteRuns = 0;
    std::vector<uint8_t> modes;
    {
        emu::Session session({.clock = c.clock,
                              .logging = c.logging,
                              .mousePresent = c.mousePresent,
                              .hooks = {.onModeSet = [&](uint8_t mode) { modes.push_back(mode); },
                                        .programs = {{"C:\\NOTE.COM", noteProgram}}}});
        emu::Machine& m = session.machine();
        EXPECT_EQ(&m, &emu::machine());
        // Power-on: the text mode, nothing of the earlier run.
        EXPECT_TRUE(m.textMode);
        EXPECT_EQ(m.planes[0][4], ' ');
        EXPECT_EQ(m.planes[3][4], 0);
        EXPECT_TRUE(m.keys.empty());
        EXPECT_EQ(m.mouseX, 0);
        EXPECT_TRUE(m.log.empty());
        EXPECT_EQ(m.clockMode, c.clock);
        EXPECT_EQ(m.logging, c.logging);

        // The setup's hooks, programs and mouse are the machine's.
        EXPECT_EQ(mouseReset(), c.mousePresent ? 0xFFFF : 0x0000);
        biosSetVideoMode(0x13);
        EXPECT_EQ(modes, std::vector<uint8_t>{0x13});
        dosExecute("C:\\NOTE.COM", noTail);
        EXPECT_EQ(noteRuns, 1);
        ASSERT_EQ(m.executions.size(), 1u);
        EXPECT_TRUE(m.executions[0].ran);
        if (c.logging) {
            EXPECT_EQ(m.log.front(), Event::mouseReset(c.mousePresent ? 0xFFFF : 0x0000));
        } else {
            EXPECT_TRUE(m.log.empty());
        }

        // A hook set during the session goes with it too.
        m.onConsoleLine = [](const std::string&) { ADD_FAILURE() << "a hook after its session"; };
    }
    // Ended: no hook is called and no program is known; the state stays.
    emu::Machine& m = emu::machine();
    EXPECT_EQ(m.videoMode, 0x13);
    biosSetVideoMode(0x03);
    EXPECT_EQ(modes, std::vector<uint8_t>{0x13});
    dosWrite(1, "line\r\n", 6);
    dosExecute("C:\\NOTE.COM", noTail);
    EXPECT_EQ(noteRuns, 1);
    ASSERT_EQ(m.executions.size(), 2u);
    EXPECT_EQ(m.executions[1].error, emu::dosFileNotFound);
    EXPECT_FALSE(m.onFrame || m.onKeyPoll || m.onKeyStored || m.onModeSet || m.waitForKey || m.onConsoleLine);
    EXPECT_TRUE(m.programs.empty());
}

INSTANTIATE_TEST_SUITE_P(Setups, SessionSetupTest,
                         testing::Values(SetupCase{"TheDefaults", emu::ClockMode::Virtual, false, true},
                                         SetupCase{"RealTimeLoggedWithoutAMouse", emu::ClockMode::RealTime, true,
                                                   false}),
                         [](const testing::TestParamInfo<SetupCase>& p) { return std::string(p.param.name); });

TEST(Session, DefaultsAreATestsMachine) {
    leaveARunBehind();
    const emu::Session session;
    const emu::Machine& m = session.machine();
    EXPECT_EQ(m.clockMode, emu::ClockMode::Virtual);
    EXPECT_FALSE(m.logging);
    EXPECT_TRUE(m.mousePresent);
    EXPECT_FALSE(m.onModeSet);
    EXPECT_TRUE(m.programs.empty());
    EXPECT_EQ(m.environment, (emu::MachineState{}.environment));
}

}  // namespace

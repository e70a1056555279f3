// The one way a test starts on the emulated PC: the machine at power-on with
// nothing attached to it (no hooks, so the process environment and the
// terminal are the defaults), logging off, as a default emu::Session starts
// it. FreshMachineTest holds such a session through each test of a fixture.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/emu/emu.h"

// Events as gtest prints them in a failure.
namespace emu {
inline void PrintTo(const Event& e, std::ostream* out) { *out << describe(e); }
}  // namespace emu

namespace testsupport {

inline emu::Machine& freshMachine() { return emu::startMachine({}); }

// The machine with logging on and the log empty.
inline emu::Machine& freshLoggingMachine() { return emu::startMachine({.logging = true}); }

class FreshMachineTest : public testing::Test {
protected:
    emu::Session session;
    emu::Machine& m = session.machine();
};

// For the tests of code that must only make accesses the emulated PC models.
inline void expectAllModelled(const emu::Machine& m) {
    EXPECT_EQ(m.unmodelled, std::vector<emu::Event>{}) << m.unmodelledCount << " unmodelled accesses";
}

// A fresh machine around each test, and at its end the check that the test's
// accesses since the last fresh start were all modelled.
class ModelledMachineTest : public FreshMachineTest {
protected:
    void TearDown() override { expectAllModelled(m); }
};

}  // namespace testsupport

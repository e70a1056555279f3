// A run of a program on the emulated PC, as front ends and tests start it.

#include "platform/emu/session.h"

#include <utility>

namespace emu {

Machine& startMachine(SessionSetup setup) {
    Machine& m = machine();
    m.hooks() = std::move(setup.hooks);
    m.reset();
    m.clockMode = setup.clock;
    m.logging = setup.logging;
    m.mousePresent = setup.mousePresent;
    return m;
}

}  // namespace emu

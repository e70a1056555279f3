// A run of a program on the emulated PC as a front end or a test holds it:
// the one machine started afresh with the front end's clock, logging, mouse,
// programs and hooks, and its hooks taken off again when the run is over.
//
//   emu::Session session({.clock = emu::ClockMode::RealTime,
//                         .hooks = {.onFrame = show, .programs = {{emu::noteProgram, zolComMain}}}});
//   emu::Machine& m = session.machine();
//   m.waitForKey = [&m] { ... };   // hooks set later go when the session ends too
//   programMain(argc, argv);
#pragma once

#include <utility>

#include "platform/emu/machine.h"

namespace emu {

// How a session starts the machine: the defaults are a test's (the virtual
// clock, logging off, a mouse driver, no programs beside the DOS's own
// interpreter, no hooks).
struct SessionSetup {
    ClockMode clock = ClockMode::Virtual;
    bool logging = false;
    bool mousePresent = true;
    // The front end's hooks, and the programs the emulated DOS can load by
    // their full names (C:\ZOL.COM): the platform knows of none of its own.
    MachineHooks hooks{};
};

// The machine started for a run: the setup's hooks and programs in place
// of any there were, power-on (Machine::reset), then the setup's clock,
// logging and mouse. What a Session does first; a test that starts afresh
// within a session calls it alone.
Machine& startMachine(SessionSetup setup);

// From construction to destruction, the machine is the setup's; the
// destructor takes every hook and program off it (the state stays for a
// look afterwards). One session at a time: a session ended inside another
// leaves the other without hooks.
class Session {
public:
    explicit Session(SessionSetup setup = {}) : machine_(startMachine(std::move(setup))) {}
    ~Session() { machine_.hooks() = MachineHooks{}; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Machine& machine() const { return machine_; }

private:
    Machine& machine_;
};

}  // namespace emu

// A machine whose every call traps: the start of an implementation that
// supplies only the calls its part of the program makes (the x87 witness),
// so that a call it never expected stops the run where it is made instead
// of failing to link, and a new call needs nothing of it.
//
//   struct Witness : TrappingMachine { static double sine(double x); ... };
#pragma once

#include "platform/platform.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
struct TrappingMachine {
#define MACHINE_CALL(group, ends, name, event, result, parameters, arguments) \
    [[noreturn]] static result name parameters { __builtin_trap(); }
#define UNLOGGED_MACHINE_CALL(group, ends, name, result, parameters, arguments) \
    [[noreturn]] static result name parameters { __builtin_trap(); }
#include "platform/machine_calls.def"
};
#pragma GCC diagnostic pop

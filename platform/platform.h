// The machine interface: every way the program reaches the PC under it.
//
// The four subsystems (driver, render, vga, line) and ZOL.COM include this
// header and call nothing else of the machine. Its calls are listed once, in
// platform/machine_calls.def, with what each takes, gives and reaches.
//
// The implementations, each checked by the compiler to have every call:
// - the real-mode PC (ZOL_DOS): platform/dos/machine.h, inline functions over
//   in/out/int instructions and far stores, and platform/dos/runtime.cpp for
//   the few written out of line; a static check below names a call it lacks
//   or gives another type;
// - the emulated PC of the native build: platform/emu/machine_calls.cpp, whose
//   emu::calls the interface's functions forward to
//   (platform/define_machine_calls.h);
// - the x87 witness (tests/x87/witness_entry.cpp): the trapping machine of
//   platform/trapping_machine.h with its own sine and cosine;
// - the i386 counting stand-in (bench/i386/standin.cpp): every call doing as
//   little as a machine can, and counting.
#pragma once

#include <cstdint>

// Registers the mouse driver hands back for position and button status.
struct MouseRegisters {
    uint16_t buttons;  // BX: bit 0 left, bit 1 right, bit 2 middle
    uint16_t x;        // CX: horizontal position
    uint16_t y;        // DX: vertical position
};

// What the BIOS answers to INT 10h AX=1A00h (read display combination code).
struct DisplayCombination {
    uint8_t al;      // 1Ah when the BIOS knows the call (a VGA's or an MCGA's)
    uint8_t active;  // BL: the active display's code; 07h, 08h: a VGA with a
                     // monochrome or colour display
};

// How a call of machine_calls.def ends, as an attribute of its declaration.
#define ZOL_CALL_ENDS_returns
#define ZOL_CALL_ENDS_noreturn [[noreturn]]
// What a function that forwards such a call says before the call it makes.
#define ZOL_CALL_FORWARD_returns return
#define ZOL_CALL_FORWARD_noreturn

#if defined(ZOL_DOS)

#include <type_traits>

#include "platform/dos/machine.h"

// Each call is declared with the parameters and result of the list: a
// function of that type calls it (a missing call is named by the compiler,
// one of another type by the assertion).
#define ZOL_CHECK_CALL(name, result, parameters, arguments)                                       \
    static_assert(std::is_same_v<decltype(+[] parameters { return ::name arguments; }), result(*) parameters>, \
                  "the real-mode machine's " #name " does not take and give what machine_calls.def says");
#define MACHINE_CALL(group, ends, name, event, result, parameters, arguments) \
    ZOL_CHECK_CALL(name, result, parameters, arguments)
#define UNLOGGED_MACHINE_CALL(group, ends, name, result, parameters, arguments) \
    ZOL_CHECK_CALL(name, result, parameters, arguments)
#include "platform/machine_calls.def"
#undef ZOL_CHECK_CALL

#else

#define MACHINE_CALL(group, ends, name, event, result, parameters, arguments) \
    ZOL_CALL_ENDS_##ends result name parameters;
#define UNLOGGED_MACHINE_CALL(group, ends, name, result, parameters, arguments) \
    ZOL_CALL_ENDS_##ends result name parameters;
#include "platform/machine_calls.def"

#endif

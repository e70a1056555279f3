// The witness's way into the program, compiled with the DOS build's flags
// (in 32-bit mode) like the program's own sources: entry points with the
// stack calling convention for the hosted part of the witness, which is not
// built with -mregparm=3, the machine interface over WitnessMachine, and
// stand-ins for the routines that the linked sources call but the witness
// never reaches.
#include "driver/decimal.h"
#include "driver/driver.h"
#include "render/render.h"
#include "tests/x87/witness_machine.h"
#include "vga/vga.h"

#define ZOL_MACHINE_IMPLEMENTATION WitnessMachine
#include "platform/define_machine_calls.h"

#define WITNESS_ENTRY extern "C" __attribute__((regparm(0)))

// The results widened where they are: a value the call left unrounded in an
// x87 register keeps its extra bits.
WITNESS_ENTRY long double witnessDecimalToDouble(const char* text) { return decimalToDouble(text); }
WITNESS_ENTRY long double witnessArgumentToStep(const char* text) { return argumentToStep(text); }

WITNESS_ENTRY void witnessProgramMain(int argc, char** argv) { programMain(argc, argv); }

// Never called: the program's start leaves the witness at resetMouse or
// quitToShell, before the display is set.
int16_t setUnchainedMode(int16_t, int16_t) { __builtin_trap(); }
void setupDoubleBuffer(int16_t) { __builtin_trap(); }
void setGreyPalette() { __builtin_trap(); }
void requireVga() { __builtin_trap(); }
void pollKeyboard() { __builtin_trap(); }
void readMouse() { __builtin_trap(); }
void renderFrame() { __builtin_trap(); }

MouseState mouseState;

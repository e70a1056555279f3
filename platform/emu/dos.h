// Inside the emulated PC: its DOS (INT 21h), which the machine interface's
// calls (machine_calls.cpp) reach. Not for the program.
#pragma once

#include <cstdint>

#include "platform/emu/machine.h"

namespace emu::dos {

// AX=3700h: the switch character.
inline constexpr char switchCharacter = '/';

// The value of NAME in the emulated DOS's environment, or nullptr.
const char* environmentValue(const Machine& m, const char* name);

// AX=4B00h: the request recorded in the machine's executions and logged,
// then run: its own command interpreter, or a program the DOS knows by
// that full name; otherwise the request's error is set (file not found).
// The command tail is a length byte, the text and a carriage return.
// Returns when the program ends.
void loadAndExecute(Machine& m, const char* program, const uint8_t* commandTail);

// AH=40h of bytes kept in Machine::writes: handles 0 to 2 are the console,
// whose bytes go through the BIOS's teletype onto the screen and line by
// line to the onConsoleLine hook; nothing else is open. The bytes written.
uint16_t write(Machine& m, uint16_t handle, const char* data, uint16_t count);

// AX=0C01h: the type-ahead goes, then the next key is waited for (the
// waitForKey hook) and echoed on the screen; its character, 00h for an
// extended key (which shows nothing) and at the end of input.
uint8_t flushAndReadKey(Machine& m);

// AH=4Ch: the console's open line handed over, the return code kept for the
// program itself (depth 0), and the program that runs now ended.
[[noreturn]] void terminate(Machine& m, uint8_t code);

}  // namespace emu::dos

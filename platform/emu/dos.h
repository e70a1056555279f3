// Inside the emulated PC: its DOS, which the platform functions
// (services.cpp) call. Not for the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/emu/emu.h"

namespace emu::dos {

// The value of NAME in the emulated DOS's environment, or nullptr.
const char* environmentValue(const Machine& m, const char* name);

// Bytes written to the console (standard output and error): through the
// BIOS's teletype onto the screen, each logged, and line by line to the
// onConsoleLine hook. flushConsole hands over a line left open.
void consoleWrite(Machine& m, const char* data, size_t count);
void flushConsole(Machine& m);

// The words of a command tail, split at runs of blanks and tabs.
std::vector<std::string> words(const std::string& text);

// A load-and-execute request added to the machine's executions and logged;
// its index.
size_t request(Machine& m, Execution e);

// Runs executions[index], as load-and-execute does: its own command
// interpreter, or a program the DOS knows by that full name; otherwise the
// request's error is set (file not found). Returns when the program ends.
void execute(Machine& m, size_t index);

}  // namespace emu::dos

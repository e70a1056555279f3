// How a program's run ends in the WebAssembly build, which has no C++
// exceptions there: by the page's engine (web/light.js), with binaryen's
// Asyncify. A child's run unwinds the parent's stack into a buffer of its
// own and returns to the engine, which calls zol_enter for the child on
// the same memory; the child's end unwinds its stack for good, and the
// engine rewinds the parent into call_program, which returns the child's
// code. The program's own end (at depth 0) ends the engine's run.

#include <cstddef>

#include "platform/emu/emu.h"
#include "wasm/exports.h"

extern "C" {
ZOL_IMPORT(call_program) int hostCallProgram(emu::DosProgram program, int argc, char** argv);
ZOL_IMPORT(end_program) void hostEndProgram(int code);
}

namespace {

// One buffer a level of programs: the program, COMMAND.COM, ZOL.COM and
// room to spare. Asyncify keeps in each the locals of the calls it unwound
// after a header of two words: where the next one goes, where the buffer ends.
constexpr int unwindLevels = 4;
constexpr size_t unwindBytes = 16384;
alignas(16) unsigned char unwindBuffers[unwindLevels][unwindBytes];

}  // namespace

namespace emu {

int callProgram(DosProgram program, int argc, char** argv) { return hostCallProgram(program, argc, argv); }

void endProgram(int code) {
    hostEndProgram(code);
    __builtin_unreachable();  // the engine never rewinds an ended program
}

}  // namespace emu

// A child's entry, called by the engine; a return is an end with code 0.
ZOL_EXPORT(zol_enter) void zolEnter(emu::DosProgram program, int argc, char** argv) {
    program(argc, argv);
    emu::endProgram(0);
}

ZOL_EXPORT(zol_unwind_levels) int zolUnwindLevels() { return unwindLevels; }
ZOL_EXPORT(zol_unwind_bytes) size_t zolUnwindBytes() { return unwindBytes; }
ZOL_EXPORT(zol_unwind_buffer) unsigned char* zolUnwindBuffer(int level) { return unwindBuffers[level]; }

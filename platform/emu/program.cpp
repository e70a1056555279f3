// How a program's run ends in the native build: dosTerminate throws
// ProgramExit, and the run of a child catches it. Anything else thrown
// (the window's power-off, say) goes on to the front end.

#include "platform/emu/emu.h"

namespace emu {

int callProgram(DosProgram program, int argc, char** argv) {
    try {
        program(argc, argv);
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
    return 0;
}

void endProgram(int code) { throw ProgramExit{code}; }

}  // namespace emu

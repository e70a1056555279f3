// The programs the emulated DOS runs: their entry points, the argument
// vector they start with, how a run ends, and the record of each load and
// execute. The DOS itself (dos.cpp) knows them by name (MachineHooks::programs).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace emu {

// Thrown by dosTerminate: the front end or test catches it to end the run.
// A program that the emulated DOS runs as a child ends the same way, and
// the DOS catches it and goes back to its parent.
struct ProgramExit {
    int code;
};

// DOS error codes the emulated DOS gives.
inline constexpr uint16_t dosFileNotFound = 0x02;
inline constexpr uint16_t dosInvalidHandle = 0x06;

// A load-and-execute request as the program (depth 0) or the command
// interpreter it ran (depth 1) made it, and what came of it.
struct Execution {
    std::string program;
    std::string commandTail;             // the text between length byte and CR
    uint8_t lengthByte = 0;
    std::vector<std::string> arguments;  // the tail's words
    int depth = 0;
    bool ran = false;                    // the program was found, started and waited for
    uint16_t error = 0;                  // when it was not: the DOS error code the call gave
    int exitCode = -1;                   // when it ran: its return code
};

// A program the emulated DOS knows by name: its entry point, which ends by
// dosTerminate (or returns, as with return code 0).
using DosProgram = void (*)(int argc, char** argv);

// How a program's run ends, the one part of the emulated DOS that depends
// on the build (program.cpp natively, wasm/program.cpp in WebAssembly,
// which has no exceptions there). callProgram calls the entry and returns
// the code it ended with; endProgram, the last step of dosTerminate, ends
// the program that runs now: natively it throws ProgramExit, which
// callProgram catches for a child and the front end for the program itself.
int callProgram(DosProgram program, int argc, char** argv);
[[noreturn]] void endProgram(int code);

// The command interpreter of the emulated DOS, its own.
inline constexpr const char* commandInterpreter = "C:\\COMMAND.COM";
// Where the logo program's sibling lies, beside it in the current folder.
inline constexpr const char* noteProgram = "C:\\ZOL.COM";

// A program's argument vector as its entry takes it: argv[0] its name, then
// the arguments, then a null pointer, over strings held here.
class ArgumentVector {
public:
    ArgumentVector(std::string name, const std::vector<std::string>& arguments) : strings_{std::move(name)} {
        strings_.insert(strings_.end(), arguments.begin(), arguments.end());
        for (std::string& s : strings_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    int argc() const { return static_cast<int>(strings_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

}  // namespace emu

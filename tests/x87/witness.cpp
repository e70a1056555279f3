// The x87 witness: the program's floating-point code compiled as the DOS
// build compiles it, but for 32-bit protected mode, so that it runs here
// with the real x87 doing the arithmetic. Reads case lines (see
// case_runner.h) on standard input and writes one result line per case.
//
// This file is the hosted part: built with the ordinary 32-bit flags and the
// C library. Routines that the program's code calls may find the stack
// aligned to 4 bytes only (-mpreferred-stack-boundary=2), so those that
// reach the C library realign it.
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/x87/case_runner.h"
#include "tests/x87/witness_machine.h"

extern "C" long double witnessDecimalToDouble(const char* text);
extern "C" long double witnessArgumentToStep(const char* text);
extern "C" void witnessProgramMain(int argc, char** argv);

#define CALLED_FROM_PROGRAM __attribute__((force_align_arg_pointer))

namespace {

std::jmp_buf startEnded;
enum Outcome { accepted = 1, refused = 2 };

}  // namespace

// The 32-bit C library's sine and cosine, rounded to double through memory
// as the DOS run time rounds the 387's results.
CALLED_FROM_PROGRAM double WitnessMachine::sine(double x) {
    volatile double result = std::sin(x);
    return result;
}
CALLED_FROM_PROGRAM double WitnessMachine::cosine(double x) {
    volatile double result = std::cos(x);
    return result;
}

// The program's start ends here either way: the step refused, or accepted
// and the mouse reset next.
CALLED_FROM_PROGRAM void quitToShell() { std::longjmp(startEnded, refused); }
CALLED_FROM_PROGRAM void resetMouse() { std::longjmp(startEnded, accepted); }

long double x87::decimalAsReturned(const char* text) { return witnessDecimalToDouble(text); }
long double x87::stepAsReturned(const char* text) { return witnessArgumentToStep(text); }

bool x87::startProgram(const char* text) {
    static char name[] = "ZOL3D";
    char* argv[] = {name, const_cast<char*>(text), nullptr};
    const int outcome = setjmp(startEnded);
    if (outcome == 0) {
        witnessProgramMain(text != nullptr ? 2 : 1, argv);
    }
    return outcome == refused;
}

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << x87::runCase(line) << '\n';
    }
    return std::cout.good() ? 0 : 1;
}

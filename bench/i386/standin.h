// What the i386 counting harness shares between its two halves: the stand-in
// machine (standin.cpp, compiled with the DOS build's flags in 32-bit mode,
// so that the program calls it with the program's own calling convention)
// and the hosted driver of the runs (harness.cpp, ordinary 32-bit code with
// the C library). Calls between the halves use the stack convention.
#pragma once

#include <cstdint>

#define HARNESS_CALL __attribute__((regparm(0)))

extern "C" {

// What the program did since the harness last cleared the counts.
struct StandInCounts {
    uint32_t portWrites;  // outByte and outWord
    uint32_t portReads;   // inByte
    uint32_t stores;      // storeByte, storeWord and storeDword
    uint32_t fills;       // fillWords and fillDwords, one each
    uint32_t fillBytes;   // bytes those fills wrote
    uint32_t sines;
    uint32_t cosines;
};
extern StandInCounts standInCounts;

// Calls of the program's own routines, counted by the link-time wrappers of
// wrap.S (the program calls them across object files, so ld --wrap reaches
// every call).
extern uint32_t callsUpdateTrig;
extern uint32_t callsProjectPoint;
extern uint32_t callsMapToViewport;
extern uint32_t callsDrawLine;

// The mouse driver's answer, set by the harness before each frame.
extern uint16_t standInMouseX;
extern uint16_t standInMouseY;
extern uint16_t standInButtons;

// The video window and the last value written to each port.
extern uint8_t standInWindow[65536];
extern uint16_t standInPorts[1024];

// Into the program: programMain with the stack convention.
HARNESS_CALL void standInProgramMain(int argc, char** argv);

// Out of the stand-in, into the hosted half.
HARNESS_CALL bool harnessKeyPoll();                // each INT 16h AH=01h: a key waiting?
[[noreturn]] HARNESS_CALL void harnessTerminate(unsigned code);
HARNESS_CALL double harnessSine(double x);
HARNESS_CALL double harnessCosine(double x);
}

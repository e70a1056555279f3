// The machine interface on a real-mode PC: ZOL3D.COM, built with g++ -m16.
//
// Included by platform/platform.h when ZOL_DOS is defined. Ports, the video
// window and the BIOS, DOS and mouse services are inline functions over
// in/out/int instructions, so a store in a drawing loop is one instruction.
//
// Segment registers: in a .COM file CS = DS = ES = SS = the PSP's segment,
// which is what the compiler's near pointers rely on. The start-up code loads
// FS with A000h once and nothing in the program changes it (the compiler
// never uses FS, and the BIOS and DOS preserve it), so the window stores are
// plain FS-relative moves. The block fills borrow ES for the string
// instruction and put it back.
#pragma once

#include <cstdint>

// ---- I/O ports ------------------------------------------------------------

inline void outByte(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// One 16-bit access: the low byte goes to port, the high byte to port + 1.
inline void outWord(uint16_t port, uint16_t value) {
    asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}

inline uint8_t inByte(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// ---- the video window at A000h (through FS) --------------------------------

inline void storeByte(uint16_t offset, uint8_t value) {
    asm volatile("movb %1, %%fs:(%0)" : : "r"(uint32_t{offset}), "q"(value));
}

inline void storeWord(uint16_t offset, uint16_t value) {
    asm volatile("movw %1, %%fs:(%0)" : : "r"(uint32_t{offset}), "r"(value));
}

inline void storeDword(uint16_t offset, uint32_t value) {
    asm volatile("movl %1, %%fs:(%0)" : : "r"(uint32_t{offset}), "r"(value));
}

// count stores of value from offset upwards: rep stosw with ES = A000h.
inline void fillWords(uint16_t offset, uint16_t value, uint16_t count) {
    asm volatile(
        "pushw %%es\n\t"
        "pushw %%fs\n\t"
        "popw %%es\n\t"
        "rep stosw\n\t"
        "popw %%es"
        : "+D"(offset), "+c"(count)
        : "a"(value));
}

inline void fillDwords(uint16_t offset, uint32_t value, uint16_t count) {
    asm volatile(
        "pushw %%es\n\t"
        "pushw %%fs\n\t"
        "popw %%es\n\t"
        "rep stosl\n\t"
        "popw %%es"
        : "+D"(offset), "+c"(count)
        : "a"(value));
}

// ---- processor interrupt flag ----------------------------------------------

inline void disableInterrupts() { asm volatile("cli"); }
inline void enableInterrupts() { asm volatile("sti"); }

// ---- BIOS ------------------------------------------------------------------

// INT 10h AH=00h. Some video BIOSes do not preserve every register across a
// mode set, so all of them are saved around it.
inline void biosSetVideoMode(uint8_t mode) {
    asm volatile("pushal\n\tint $0x10\n\tpopal" : : "a"(uint16_t{mode}) : "memory");
}

// INT 10h AH=02h: BH = page, DH = row, DL = column.
inline void biosSetCursor(uint8_t page, uint8_t row, uint8_t column) {
    asm volatile("pushal\n\tint $0x10\n\tpopal"
                 :
                 : "a"(uint16_t{0x0200}), "b"(uint16_t(page << 8)),
                   "d"(uint16_t(row << 8 | column))
                 : "memory");
}

// INT 10h AX=1A00h: AL = 1Ah and BL = the active display's code when the
// BIOS knows the call; one that does not leaves AX, so AL is 00h.
inline DisplayCombination biosDisplayCombination() {
    uint16_t ax = 0x1a00, bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx));
    return DisplayCombination{uint8_t(ax), uint8_t(bx)};
}

// INT 16h AH=01h: ZF clear when a key is waiting; the key stays in the buffer.
inline bool biosKeyWaiting() {
    bool waiting;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "+a"(ax), "=@ccnz"(waiting));
    return waiting;
}

// ---- the mouse driver (INT 33h) --------------------------------------------

// AX=0000h; returns AX, 0 when there is no driver. An interrupt vector that
// was never set (0000:0000) also counts as no driver: calling through it
// would run the vector table as code.
uint16_t mouseReset();

inline MouseRegisters mouseStatus() {
    uint16_t ax = 3, bx, cx, dx;
    asm volatile("int $0x33" : "+a"(ax), "=b"(bx), "=c"(cx), "=d"(dx));
    return MouseRegisters{bx, cx, dx};
}

// ---- DOS (INT 21h) ---------------------------------------------------------

inline char dosSwitchChar() {
    uint16_t ax = 0x3700, dx;
    asm volatile("int $0x21" : "+a"(ax), "=d"(dx));
    // AL = FFh: the call is not supported, so the usual "/" it would give.
    return (ax & 0xff) == 0xff ? '/' : char(dx & 0xff);
}

// The value of an environment variable, copied out of the environment block
// into a buffer of the run time (a near pointer that stays valid until the
// next call), or nullptr when the variable is not set.
const char* environmentValue(const char* name);

// AX=4B00h with a parameter block of a copy of our environment, the command
// tail and the PSP's two FCBs. The memory block was shrunk at start-up so that
// the child has room. Written in assembly: DOS may destroy every register
// but CS:IP, so SS:SP is saved in the code segment and restored. Its
// arguments are on the stack, whatever convention the compiled code uses.
extern "C" [[gnu::regparm(0)]] void dosExecute(const char* program, const uint8_t* commandTail);

// AH=40h: BX = handle, CX = count, DS:DX = data; AX = bytes written (or an
// error code with CF set, which callers here do not look at).
inline uint16_t dosWrite(uint16_t handle, const char* data, uint16_t count) {
    uint16_t ax = 0x4000;
    asm volatile("int $0x21" : "+a"(ax), "+c"(count) : "b"(handle), "d"(data) : "memory", "cc");
    return ax;
}

// AX=0C01h: empty the type-ahead buffer, then read a key with echo.
inline void dosFlushAndReadKey() {
    uint16_t ax = 0x0c01;
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
}

// AH=4Ch with the return code.
[[noreturn]] inline void dosTerminate(uint8_t code) {
    asm volatile("int $0x21" : : "a"(uint16_t(0x4c00 | code)));
    __builtin_unreachable();
}

// ---- the 387 ---------------------------------------------------------------

// fsin and fcos, the argument first reduced modulo 2 pi (fprem1) when it lies
// beyond what the instructions take (|x| >= 2^63). Infinities and NaN give a
// NaN. The result is rounded to double before it is returned.
double sine(double x);
double cosine(double x);

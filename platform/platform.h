// The machine interface: every way the program reaches the PC under it.
//
// The four subsystems (driver, render, vga, line) include this header and
// call nothing else of the machine. The DOS build supplies inline versions
// over in/out/int instructions and far stores; the native build links the
// emulated PC in platform/emu/.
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

#if defined(ZOL_DOS)
#include "dos/machine.h"
#else

// I/O ports. outWord sends the low byte to port and the high byte to
// port + 1 in one access (index/data pairs).
void outByte(uint16_t port, uint8_t value);
void outWord(uint16_t port, uint16_t value);
uint8_t inByte(uint16_t port);

// Stores into the 64 KB video window at segment A000h. Offsets wrap at 64 KB.
void storeByte(uint16_t offset, uint8_t value);
void storeWord(uint16_t offset, uint16_t value);
void storeDword(uint16_t offset, uint32_t value);
// count stores of value at offset, offset + size, ... (rep stosw / rep stosd)
void fillWords(uint16_t offset, uint16_t value, uint16_t count);
void fillDwords(uint16_t offset, uint32_t value, uint16_t count);

void disableInterrupts();
void enableInterrupts();

// BIOS video (INT 10h): AH=00h set mode, AH=02h set cursor position.
void biosSetVideoMode(uint8_t mode);
void biosSetCursor(uint8_t page, uint8_t row, uint8_t column);
// AX=1A00h: which adapter and display the BIOS knows of. A BIOS older than
// the VGA's leaves AX as it was, so AL comes back 00h.
DisplayCombination biosDisplayCombination();
// BIOS keyboard (INT 16h AH=01h): true when a key is waiting; the key stays
// in the buffer.
bool biosKeyWaiting();

// Mouse driver (INT 33h): AX=0000h reset, returns AX (0 = no driver);
// AX=0003h position and buttons.
uint16_t mouseReset();
MouseRegisters mouseStatus();

// DOS (INT 21h).
char dosSwitchChar();                                 // AX=3700h, DL
const char* environmentValue(const char* name);      // nullptr when unset
// AX=4B00h: load and run program with a command tail (length byte, text,
// carriage return) and a copy of the environment; waits for it to end.
// Any failure is ignored by the caller, so nothing is returned.
void dosExecute(const char* program, const uint8_t* commandTail);
// AH=40h: count bytes of data to a handle (1 standard output, 2 standard
// error); returns the bytes written.
uint16_t dosWrite(uint16_t handle, const char* data, uint16_t count);
void dosFlushAndReadKey();                            // AX=0C01h
[[noreturn]] void dosTerminate(uint8_t code);         // AH=4Ch

// Sine and cosine of doubles (the C library natively, the 387 on DOS).
double sine(double x);
double cosine(double x);

#endif

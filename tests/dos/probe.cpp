// PROBE.COM, a test program for the DOS run time: writes to standard output
// its argument vector, what environmentValue finds, the FPU control word the
// start-up code left, and the bits of sine and cosine of a table of
// arguments, and the bits of decimalToFloat of a table of texts.
#include <cstdint>

#include "driver/decimal.h"
#include "platform/platform.h"
#include "tests/dos/step_cases.h"
#include "tests/dos/trig_cases.h"

namespace {

char text[2048];
uint16_t length;

void put(char c) {
    if (length < sizeof text) text[length++] = c;
}

void putWord(const char* word) {
    while (*word) put(*word++);
}

void putHex(uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        put("0123456789abcdef"[(value >> shift) & 15]);
    }
}

void putBits(double x) {
    uint32_t half[2];
    __builtin_memcpy(half, &x, sizeof half);
    putHex(half[1], 8);
    putHex(half[0], 8);
}

void putValue(const char* name) {
    putWord("env ");
    putWord(name);
    const char* value = environmentValue(name);
    if (value) {
        putWord(" [");
        putWord(value);
        putWord("]\r\n");
    } else {
        putWord(" unset\r\n");
    }
}

}  // namespace

[[noreturn]] void programMain(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        putWord("arg [");
        putWord(argv[i]);
        putWord("]\r\n");
    }
    if (argv[argc] != nullptr) putWord("argv not ended by a null pointer\r\n");
    putValue("COMSPEC");
    putValue("COMSPE");
    putValue("ZOLPROBE");
    putValue("ZOLNOTSET");
    putValue("ZOLFITS");
    putValue("ZOLLONG");
    uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    putWord("fpu ");
    putHex(control, 4);
    putWord("\r\n");
    for (uint64_t bits : trigArguments) {
        double x;
        __builtin_memcpy(&x, &bits, sizeof x);
        putWord("trig ");
        putBits(x);
        put(' ');
        putBits(sine(x));
        put(' ');
        putBits(cosine(x));
        putWord("\r\n");
    }
    for (const char* text : stepTexts) {
        const float step = decimalToFloat(text);
        uint32_t bits;
        __builtin_memcpy(&bits, &step, sizeof bits);
        putWord("step ");
        putHex(bits, 8);
        putWord("\r\n");
    }
    uint16_t ax = 0x4000;
    asm volatile("int $0x21" : "+a"(ax) : "b"(uint16_t{1}), "c"(length), "d"(text) : "memory", "cc");
    dosTerminate(0);
}

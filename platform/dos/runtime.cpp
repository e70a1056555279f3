// The run time of the .COM files: the argument vector from the command tail,
// environment variables, the mouse driver check and sine and cosine on the
// 387. Start-up and load-and-execute are in start.S.
#include <cstdint>

#include "platform/platform.h"

// The program's entry, defined by the program that links this run time.
[[noreturn]] void programMain(int argc, char** argv);

// The exit sequence of the program that has one (ZOL3D.COM's driver). The
// reference is weak: in the other .COM files it is null.
[[gnu::weak, noreturn]] void quitToShell();

// The program segment prefix at offset 0 of our segment (com.ld).
extern "C" const uint8_t psp[256];

namespace {

constexpr uint16_t commandTailLength = 0x80;
constexpr uint16_t commandTailText = 0x81;
constexpr uint16_t environmentSegment = 0x2c;
constexpr uint16_t maxArguments = 64;

// The words of the command tail, each ended by a NUL, and the vector over
// them. A tail holds at most 127 characters.
char argumentText[128];
char* argumentVector[maxArguments + 1];
char emptyName[1];

// Environment values are copied here (COMSPEC among them).
char environmentCopy[128];

inline void loadGs(uint16_t segment) {
    asm volatile("movw %0, %%gs" : : "r"(segment));
}

inline uint8_t gsByte(uint16_t offset) {
    uint8_t value;
    asm volatile("movb %%gs:(%1), %0" : "=q"(value) : "r"(uint32_t{offset}));
    return value;
}

inline uint32_t gsDword(uint16_t offset) {
    uint32_t value;
    asm volatile("movl %%gs:(%1), %0" : "=r"(value) : "r"(uint32_t{offset}));
    return value;
}

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Splits the command tail into words at blanks and tabs; a double quote
// starts or ends a part in which blanks belong to the word, and is itself
// dropped (so "" is an empty argument). argv[0] is empty: DOS gives no
// program name in the tail. Then runs the program.
extern "C" [[noreturn]] void zolStart() {
    uint16_t length = psp[commandTailLength];
    if (length > 127) length = 127;
    const char* tail = reinterpret_cast<const char*>(psp + commandTailText);
    int argc = 0;
    argumentVector[argc++] = emptyName;
    char* out = argumentText;
    uint16_t i = 0;
    for (;;) {
        while (i < length && isBlank(tail[i])) ++i;
        if (i >= length || tail[i] == '\r' || argc == maxArguments) break;
        argumentVector[argc++] = out;
        bool quoted = false;
        while (i < length && tail[i] != '\r' && (quoted || !isBlank(tail[i]))) {
            if (tail[i] == '"') {
                quoted = !quoted;
            } else {
                *out++ = tail[i];
            }
            ++i;
        }
        *out++ = '\0';
    }
    argumentVector[argc] = nullptr;
    programMain(argc, argumentVector);
}

// Entered by the start-up code instead of zolStart when the memory block
// cannot hold the program with its BSS and stack, after it wrote DOS's
// "Not enough memory" line: the program refuses to run as it does for a
// refused argument, through its exit sequence; one without an exit
// sequence ends with code 0.
extern "C" [[noreturn]] void zolShortOfMemory() {
    if (quitToShell != nullptr) quitToShell();
    dosTerminate(0);
}

// The environment block is a list of NAME=value strings, each ended by a
// NUL, the list by an empty string; names are compared exactly.
const char* environmentValue(const char* name) {
    uint16_t segment = uint16_t(psp[environmentSegment] | psp[environmentSegment + 1] << 8);
    if (segment == 0) return nullptr;
    loadGs(segment);
    uint16_t entry = 0;
    while (entry < 0x8000 && gsByte(entry) != 0) {
        uint16_t i = 0;
        while (name[i] != '\0' && gsByte(uint16_t(entry + i)) == uint8_t(name[i])) ++i;
        if (name[i] == '\0' && gsByte(uint16_t(entry + i)) == '=') {
            uint16_t from = uint16_t(entry + i + 1);
            uint16_t n = 0;
            for (;;) {
                uint8_t c = gsByte(uint16_t(from + n));
                if (c == 0) break;
                // A value too long for the buffer is not given out cut short:
                // a shortened COMSPEC would name another program.
                if (n == sizeof environmentCopy - 1) return nullptr;
                environmentCopy[n++] = char(c);
            }
            environmentCopy[n] = '\0';
            return environmentCopy;
        }
        while (gsByte(entry) != 0) ++entry;
        ++entry;
    }
    return nullptr;
}

uint16_t mouseReset() {
    loadGs(0);
    if (gsDword(0x33 * 4) == 0) return 0;
    uint16_t ax = 0;
    asm volatile("int $0x33" : "+a"(ax) : : "bx");
    return ax;
}

// fsin or fcos of x; when the instruction refuses its argument (C2 set,
// |x| >= 2^63) the argument is first reduced by fprem1 modulo 2 pi (the
// 387's pi doubled), which takes several passes for large arguments. An
// infinity or a NaN gives a NaN. The argument goes to the 387 straight from
// its double, with no 80-bit copy in memory in between (DOSBox's FPU turns
// an infinity or NaN stored and loaded as 80 bits into a finite number).
// The result is rounded to double here, through a store, so that the caller
// never sees more precision than a double holds.
#define ZOL_TRIG(instruction)                 \
    instruction "\n\t"                        \
    "fnstsw %%ax\n\t"                         \
    "testb $4, %%ah\n\t"                      \
    "jz 1f\n\t"                               \
    "fldpi\n\t"                               \
    "fadd %%st(0), %%st(0)\n\t"               \
    "fxch %%st(1)\n"                          \
    "2:\n\t"                                  \
    "fprem1\n\t"                              \
    "fnstsw %%ax\n\t"                         \
    "testb $4, %%ah\n\t"                      \
    "jnz 2b\n\t"                              \
    "fstp %%st(1)\n\t"                        \
    instruction "\n"                          \
    "1:"

double sine(double x) {
    double v = x;
    asm(ZOL_TRIG("fsin") : "+t"(v) : : "ax", "cc");
    volatile double rounded = v;
    return rounded;
}

double cosine(double x) {
    double v = x;
    asm(ZOL_TRIG("fcos") : "+t"(v) : : "ax", "cc");
    volatile double rounded = v;
    return rounded;
}

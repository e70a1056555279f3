// The fixture ZOL.COM of the DOSBox tests: run by ZOL3D.COM at its end, it
// writes MARK.TXT with what it finds: the modes that VIDLOG.COM saw set, the
// video mode now on (INT 10h AH=0Fh) and the key waiting in the BIOS buffer
// (INT 16h AH=01h, not taken out). Then it ends with return code 7, which
// must not become ZOL3D's exit code. On the screen it leaves the one line
// "q", a sample of the letter the tests type at the final wait, whose echo
// they look for on row 23.
#include <cstdint>

#include "platform/platform.h"

namespace {

char text[160];
uint16_t length;

void put(char c) { text[length++] = c; }

void putWord(const char* word) {
    while (*word) put(*word++);
}

void putHex(uint16_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        put("0123456789ABCDEF"[(value >> shift) & 15]);
    }
}

uint8_t farByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("pushw %%gs\n\tmovw %1, %%gs\n\tmovb %%gs:(%2), %0\n\tpopw %%gs"
                 : "=q"(value)
                 : "r"(segment), "r"(uint32_t{offset}));
    return value;
}

void writeFile(const char* name) {
    uint16_t ax = 0x3c00, handle;
    asm volatile("int $0x21" : "+a"(ax) : "c"(uint16_t{0}), "d"(name) : "memory", "cc");
    handle = ax;
    ax = 0x4000;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle), "c"(length), "d"(text) : "memory", "cc");
    ax = 0x3e00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "memory", "cc");
}

}  // namespace

[[noreturn]] void programMain(int, char**) {
    uint16_t ax = 0x7a7a, cx = 0, es = 0, di = 0;
    asm volatile("pushw %%es\n\tint $0x10\n\tmovw %%es, %2\n\tpopw %%es"
                 : "+a"(ax), "+c"(cx), "=r"(es), "=D"(di)
                 :
                 : "memory");
    putWord("modes");
    if (ax == 0x4f4b) {
        for (uint16_t i = 0; i < cx; ++i) {
            put(' ');
            putHex(farByte(es, uint16_t(di + i)), 2);
        }
    } else {
        putWord(" unknown");
    }
    putWord("\r\nmode ");
    uint16_t mode = 0x0f00, page;
    asm volatile("int $0x10" : "+a"(mode), "=b"(page));
    putHex(mode & 0xff, 2);
    putWord("\r\nkey ");
    uint16_t key = 0x0100;
    bool waiting;
    asm volatile("int $0x16" : "+a"(key), "=@ccnz"(waiting));
    if (waiting) {
        putHex(key, 4);
    } else {
        putWord("none");
    }
    putWord("\r\n");
    writeFile("MARK.TXT");
    uint16_t write = 0x4000;
    asm volatile("int $0x21" : "+a"(write) : "b"(uint16_t{1}), "c"(uint16_t{3}), "d"("q\r\n") : "memory", "cc");
    dosTerminate(7);
}

// VIDLOG.COM, a test fixture: stays resident and records the mode number of
// every BIOS set-mode call (INT 10h AH=00h) made after it was installed.
// INT 10h with AX=7A7Ah answers AX=4F4Bh, CX = the number of modes recorded
// and ES:DI = the list (at most 16).

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        jmp     install

handler:
        cmpw    $0x7a7a, %ax
        je      3f
        testb   %ah, %ah
        jnz     2f
        pushw   %bx
        movw    %cs:count, %bx
        cmpw    $16, %bx
        jae     1f
        movb    %al, %cs:modes(%bx)
        incw    %cs:count
1:      popw    %bx
2:      ljmp    *%cs:previous
3:      movw    %cs:count, %cx
        pushw   %cs
        popw    %es
        movw    $modes, %di
        movw    $0x4f4b, %ax
        iret

previous:
        .word   0, 0
count:
        .word   0
modes:
        .fill   16, 1, 0
residentEnd:

install:
        movw    $0x3510, %ax
        int     $0x21
        movw    %bx, previous
        movw    %es, previous + 2
        movw    $0x2510, %ax
        movw    $handler, %dx
        int     $0x21
        movw    $residentEnd + 15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

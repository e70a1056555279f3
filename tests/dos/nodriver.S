// NODRIVER.COM, a test fixture: stays resident as an INT 33h handler that
// answers the reset call (AX=0000h) with AX=0000h, "no mouse driver", as
// the vector of a PC without one may do when it points at a bare return.

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        jmp     install

handler:
        xorw    %ax, %ax
        iret
residentEnd:

install:
        movw    $0x2533, %ax
        movw    $handler, %dx
        int     $0x21
        movw    $residentEnd + 15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

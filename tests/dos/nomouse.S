// NOMOUSE.COM, a test fixture: clears the INT 33h vector (0000:0000), as on
// a PC where no mouse driver was ever loaded, and ends.

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        pushw   %ds
        xorw    %dx, %dx
        movw    %dx, %ds
        movw    $0x2533, %ax
        int     $0x21
        popw    %ds
        movw    $0x4c00, %ax
        int     $0x21

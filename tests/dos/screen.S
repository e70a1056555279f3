// SCREEN.COM, a test fixture: writes what the text screen holds to the file
// SCREEN.BIN in the current folder: the 4,000 bytes of B800:0000 (80 x 25
// characters and attributes), then the BIOS's cursor of page 0, the two
// bytes at 0040:0050 (column, row). Run right after the program whose
// screen a test wants to read.

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        movb    $0x3c, %ah              // create SCREEN.BIN
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        jc      done
        movw    %ax, %bx
        pushw   %ds
        movw    $0xb800, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    $0x50, %dx
        movw    $2, %cx
        movb    $0x40, %ah
        int     $0x21
        popw    %ds
        movb    $0x3e, %ah              // close
        int     $0x21
done:
        movw    $0x4c00, %ax
        int     $0x21

name:   .asciz  "SCREEN.BIN"

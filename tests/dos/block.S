// BLOCK.COM, a test fixture: writes to BLOCK.TXT the size of the memory
// block DOS gave it, in paragraphs (from PSP:2, four hex digits), and its
// command tail: "block 0344 tail [/c ZOL.COM]" and CR LF. Started under
// LOADFIX it measures the block that a program of the same name length
// gets there; named by COMSPEC it stands in for the command interpreter
// and shows that the exit sequence ran it, and in how much memory. It
// needs only a few hundred bytes, so it loads where COMMAND.COM could not.

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        cld
        movw    2, %bx
        movw    %cs, %ax
        subw    %ax, %bx                // the block's size in paragraphs
        // DOS leaves SP at FFFEh even in a small block: the stack goes to
        // the block's end first.
        cmpw    $0x1000, %bx
        jae     1f
        movw    %bx, %sp
        shlw    $4, %sp
1:      movw    $line, %di
        movw    $blockWord, %si
        movw    $6, %cx
        rep movsb
        movw    $4, %cx
2:      rolw    $4, %bx
        movb    %bl, %al
        andb    $15, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     3f
        addb    $'A' - '9' - 1, %al
3:      stosb
        loop    2b
        movw    $tailWord, %si
        movw    $7, %cx
        rep movsb
        movzbw  0x80, %cx
        movw    $0x81, %si
        rep movsb
        movb    $']', %al
        stosb
        movw    $0x0a0d, %ax
        stosw
        movb    $0x3c, %ah              // create BLOCK.TXT
        xorw    %cx, %cx
        movw    $fileName, %dx
        int     $0x21
        jc      4f
        movw    %ax, %bx
        movw    %di, %cx
        subw    $line, %cx
        movw    $line, %dx
        movb    $0x40, %ah
        int     $0x21
        movb    $0x3e, %ah
        int     $0x21
4:      movw    $0x4c00, %ax
        int     $0x21

blockWord:
        .ascii  "block "
tailWord:
        .ascii  " tail ["
fileName:
        .asciz  "BLOCK.TXT"

        .section .bss.line, "aw", @nobits
line:
        .skip   160

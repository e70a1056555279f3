// Start-up code and the load-and-execute call of a .COM built with g++ -m16.
//
// DOS enters at 100h with CS = DS = ES = SS = the PSP's segment and the
// whole of the largest free memory block allocated; the block ends at the
// segment in PSP:2, which may be well below SS:SP.
// The compiled code addresses the stack through ESP and returns with retl.

        .code16

        .section .text.start, "ax", @progbits
        .globl  _start
_start:
        cld
        // DOS leaves SP at FFFEh however small the block is: nothing is
        // pushed until the stack lies inside the block.
        movw    2, %si
        movw    %cs, %dx
        subw    %dx, %si                // the block's size in paragraphs
        cmpw    $__memory_paragraphs, %si
        jb      .Lshort
        // The stack goes right above the BSS; the high half of ESP is zero.
        movl    $__stack_top, %esp
        // Keep only the image, the BSS and the stack, so that a program
        // started with load-and-execute has the rest (ES = the PSP).
        movw    $__memory_paragraphs, %bx
        movb    $0x4a, %ah
        int     $0x21
        jc      .Lshort
        movl    $zolStart, %ebp
.Lrun:
        // Zero the BSS.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        // The 387: all exceptions masked, 64-bit significand, round to nearest.
        fninit
        // FS stays on the video window for the whole run.
        movw    $0xa000, %ax
        movw    %ax, %fs
        // Constructors of static objects, if there are any.
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        calll   *(%si)
        addw    $4, %si
        jmp     1b
2:      calll   *%ebp
        // Neither entry returns; should one, end with code 0.
.Lend:  movw    $0x4c00, %ax
        int     $0x21

        // The block cannot hold the program with its BSS and stack: DOS's
        // line for it, then the exit sequence, which needs only the image,
        // the BSS and a small stack above it. In a block too small even for
        // that, the stack goes to the block's end, where its few bytes can
        // only land on the image's data, which nothing reads again, and the
        // program ends after the line.
.Lshort:
        movl    $__exit_top, %esp
        cmpw    $__exit_paragraphs, %si
        jae     1f
        movw    %si, %sp
        shlw    $4, %sp
1:      movw    $0x4000, %ax            // the line to standard output
        movw    $1, %bx
        movw    $notEnoughMemoryLength, %cx
        movw    $notEnoughMemory, %dx
        int     $0x21
        cmpw    $__exit_paragraphs, %si
        jb      .Lend
        // Give the rest back, so that the command interpreter may load.
        movw    $__exit_paragraphs, %bx
        movb    $0x4a, %ah
        int     $0x21
        movl    $zolShortOfMemory, %ebp
        jmp     .Lrun

notEnoughMemory:
        .ascii  "Not enough memory\r\n"
        notEnoughMemoryLength = . - notEnoughMemory

// void dosExecute(const char* program, const uint8_t* commandTail)
//
// INT 21h AX=4B00h. Under DOS 2.x every register but CS:IP is lost across
// the call, so SS and ESP are kept in the image (reached through CS) and
// the segment registers are put back from them.
        .section .text.dosExecute, "ax", @progbits
        .globl  dosExecute
dosExecute:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %edx          // program (DS:DX)
        movl    44(%esp), %eax          // command tail
        movw    %ax, execTail
        movw    %cs, %ax
        movw    %ax, execTail + 2
        movw    %ax, execFcb1 + 2
        movw    %ax, execFcb2 + 2
        movw    $execBlock, %bx         // ES:BX
        movl    %esp, savedEsp
        movw    %ss, savedSs
        movw    $0x4b00, %ax
        int     $0x21
        cli
        movw    %cs:savedSs, %ss
        movl    %cs:savedEsp, %esp
        sti
        popw    %es
        popw    %ds
        cld
        movw    $0xa000, %ax
        movw    %ax, %fs
        popal
        retl

        .section .data.dosExecute, "aw", @progbits
        .balign 2
execBlock:
        .word   0                       // environment: a copy of ours
execTail:
        .word   0, 0                    // command tail
execFcb1:
        .word   0x5c, 0                 // the PSP's two FCBs
execFcb2:
        .word   0x6c, 0
savedEsp:
        .long   0
savedSs:
        .word   0

/* ZOL3D.COM and the other .COM files: one flat image loaded at offset 100h
   of a 64 KB segment (CS = DS = ES = SS), then the zeroed BSS, then the
   stack. The start-up code keeps only this much memory; in a block too
   small for it, the exit sequence runs on a smaller stack above the BSS
   and keeps only up to that. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;
EXIT_STACK_SIZE = 0x200;

SECTIONS
{
    /* The program segment prefix lies below the image at offset 0. */
    psp = 0;

    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors .ctors.*))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    . = ALIGN(16);
    __exit_top = . + EXIT_STACK_SIZE;
    __exit_paragraphs = __exit_top / 16;
    . += STACK_SIZE;
    __stack_top = .;
    __memory_paragraphs = __stack_top / 16;

    /DISCARD/ : {
        *(.eh_frame .eh_frame.* .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .dtors.*)
    }
}

ASSERT(__stack_top <= 0xfffe, "the program, its data and its stack do not fit in 64 KB")

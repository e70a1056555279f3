// Link-time wrappers (ld --wrap) around the program's routines whose calls
// the harness counts: one increment and a jump to the routine itself, so
// that arguments and return pass through untouched whatever the convention.

    .macro counted symbol, counter
    .text
    .globl __wrap_\symbol
    .type __wrap_\symbol, @function
__wrap_\symbol:
    incl \counter
    jmp __real_\symbol
    .size __wrap_\symbol, . - __wrap_\symbol

    .bss
    .globl \counter
    .align 4
    .type \counter, @object
    .size \counter, 4
\counter:
    .zero 4
    .endm

    counted _Z10updateTrigv, callsUpdateTrig
    counted _Z12projectPointv, callsProjectPoint
    counted _Z13mapToViewportv, callsMapToViewport
    counted _Z8drawLinesssstt, callsDrawLine

    .section .note.GNU-stack, "", @progbits

/* The flat .COM image: loaded at offset 0x100 of one segment that holds code, data and stacks. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .startup : { KEEP(*(.startup)) }
    .text : { *(.text .text.*) }
    __code_end = .;
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __data_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    /* The foreground stack runs from the top of the segment down to here. */
    __stack_floor = .;
    ASSERT(__stack_floor <= 0x10000 - 8192, "gf1play.com: code, data and bss leave less than 8 KB of stack")
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) *(.fini_array*) *(.dtors) }
}

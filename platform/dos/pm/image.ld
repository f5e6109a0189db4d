/* The flat 32-bit image: linked at 0, moved by its own start-up to where the loader put it, so
   the only relocations are R_386_RELATIVE ones, kept inside the image. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
    . = 0;
    .header : { KEEP(*(.header)) }
    .text : { *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.* .data.rel.ro .data.rel.ro.* .got .got.plt) }
    .rel.dyn : {
        __rel_start = .;
        *(.rel.*)
        __rel_end = .;
    }
    __file_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4096);
        __image_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors) *(.interp) }
}

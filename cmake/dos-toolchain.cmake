# GF1PLAY.EXE: flat 32-bit code for a 486 in protected mode, no C or C++ runtime but the
# program's own (and libgcc's and libsupc++'s helpers), nasm for the loader.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i486)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_NASM_COMPILER nasm)
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Absolute addresses stay in the code (no PIC), the link turns them into R_386_RELATIVE entries
# the image applies to itself. min-pagesize=0: the BIOS data area at 0x400 is not a null pointer.
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i486 -ffreestanding -fno-exceptions -fno-rtti \
-fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector \
-fcf-protection=none -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections \
--param=min-pagesize=0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -nostdlib -Wl,-m,elf_i386 -Wl,-pie -Wl,-z,notext \
-Wl,--no-dynamic-linker -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none")

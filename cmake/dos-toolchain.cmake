# GF1PLAY.COM: GCC's 16-bit mode (32-bit code with size prefixes, run in real mode), nasm for the
# start-up, no C or C++ runtime but the program's own.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_NASM_COMPILER nasm)
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# String instructions as calls: GCC's own would address through 16-bit SI/DI.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti \
-fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector \
-mpreferred-stack-boundary=2 -mstringop-strategy=libcall -fno-builtin -ffunction-sections \
-fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -Wl,-m,elf_i386 -Wl,--gc-sections -Wl,--no-warn-rwx-segments")

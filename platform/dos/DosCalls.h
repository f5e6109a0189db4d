// The DOS and BIOS calls of the 32-bit program: a register record in, the same record with the
// registers and flags out, made in real mode by the loader. Buffers and names of the DOS
// functions that take them go through the loader's transfer buffer below 1 MB.
#pragma once

#include <cstdint>

namespace gf1::dos {

struct Regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    uint16_t ds = 0, es = 0; // real-mode segments; 0 stands for the transfer buffer's
    uint32_t flags = 0;

    bool carry() const { return (flags & 0x0001) != 0; }
    bool zero() const { return (flags & 0x0040) != 0; }
};
static_assert(sizeof(Regs) == 32);

// The program's PSP.
uint16_t programSegment();

enum class Service { dos, keyboard, multiplex };
// For int 21h functions 09h, 3Ch, 3Dh, 3Fh, 40h, 41h, 43h and 4Eh, EDX is a pointer of the
// program's (a read or write of any size goes in pieces of the transfer buffer's size); other
// functions get the registers as they are.
void call(Service service, Regs& regs);

// Memory below 1 MB, by real-mode address.
uint32_t peek32(uint16_t segment, uint16_t offset);
uint8_t peek8(uint16_t segment, uint16_t offset);

// BIOS timer ticks since midnight (18.2 a second).
uint32_t biosTicks();

} // namespace gf1::dos

// The DOS, BIOS and XMS calls as the start-up code makes them: a register record in, the same
// record with the registers and flags out.
#pragma once

#include <cstdint>

namespace gf1::dos {

struct Regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    uint16_t ds = 0, es = 0; // filled with the program's segment by call()
    uint32_t flags = 0;

    bool carry() const { return (flags & 0x0001) != 0; }
    bool zero() const { return (flags & 0x0040) != 0; }
};
static_assert(sizeof(Regs) == 32);

// The program's one segment (CS = DS = ES = SS, the PSP at offset 0).
uint16_t programSegment();

enum class Service { dos, keyboard, multiplex, xms };
// Fills ds and es with the program's segment when they are 0.
void call(Service service, Regs& regs);

// A dword of memory below 1 MB, outside the program's segment.
uint32_t peek32(uint16_t segment, uint16_t offset);
uint8_t peek8(uint16_t segment, uint16_t offset);

// BIOS timer ticks since midnight (18.2 a second).
uint32_t biosTicks();

} // namespace gf1::dos

extern "C" {
void dosInt21(gf1::dos::Regs* regs);
void dosInt16(gf1::dos::Regs* regs);
void dosInt2F(gf1::dos::Regs* regs);
void dosXmsCall(gf1::dos::Regs* regs);
uint32_t dosPeek32(uint32_t segment, uint32_t offset);
[[noreturn]] void dosExit(uint32_t status);
extern uint32_t dosXmsEntry;
extern volatile uint8_t dosBreakFlag;
extern void (*dosIrqRoutine)();
void dosIrqStub();
void dosBreakStub();
void dosCriticalStub();
}

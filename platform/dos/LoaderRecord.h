// What the loader tells the 32-bit program: the first fields of the record in
// platform/dos/pm/record.inc, and the loader's entries the program calls.
#pragma once

#include <cstdint>

namespace gf1::dos {

enum class LoaderKind : uint32_t { raw = 1, vcpi = 2, dpmi = 3 };

struct LoaderRecord {
    LoaderKind kind;
    uint32_t linear;
    uint32_t stubLinear;
    uint16_t stubSegment;
    uint16_t programSegment; // the PSP
    uint16_t transferSegment;
    uint16_t transferBytes;
    uint32_t transferLinear;
    uint32_t blockLinear; // the image, its stacks, then the heap
    uint32_t blockBytes;
    uint32_t imageBytes;
    uint32_t conventionalLinear;
    uint32_t conventionalBytes;
    volatile uint32_t breakFlag; // Ctrl-Break or a critical error
    uint32_t xmsLargestKb;
};
static_assert(sizeof(LoaderRecord) == 52);

struct Regs;

} // namespace gf1::dos

extern "C" {
extern gf1::dos::LoaderRecord* pmRecord;
// A real-mode interrupt (0x100 and above: the bare round trip) with the record's registers.
void pmRealInt(uint32_t vector, gf1::dos::Regs* regs);
// The routine on an IRQ line, nullptr to give the line back.
void pmSetIrq(uint32_t irq, void (*routine)());
// The IRQs given back, the 8259s and vectors as they were, the memory freed, the errorlevel.
[[noreturn]] void pmExit(uint32_t errorlevel);
}

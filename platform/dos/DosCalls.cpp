// The register-record calls and far reads below 1 MB.
#include "platform/dos/DosCalls.h"

namespace gf1::dos {

uint16_t programSegment() {
    uint16_t segment;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    return segment;
}

void call(Service service, Regs& regs) {
    const uint16_t own = programSegment();
    if (regs.ds == 0) regs.ds = own;
    if (regs.es == 0) regs.es = own;
    switch (service) {
    case Service::dos: dosInt21(&regs); break;
    case Service::keyboard: dosInt16(&regs); break;
    case Service::multiplex: dosInt2F(&regs); break;
    case Service::xms: dosXmsCall(&regs); break;
    }
}

uint32_t peek32(uint16_t segment, uint16_t offset) {
    return dosPeek32(segment, offset);
}

uint8_t peek8(uint16_t segment, uint16_t offset) {
    return uint8_t(dosPeek32(segment, offset));
}

uint32_t biosTicks() {
    return dosPeek32(0x40, 0x6C); // BIOS data area: timer ticks since midnight
}

} // namespace gf1::dos

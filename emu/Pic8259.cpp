// One 8259 interrupt controller.
#include "emu/Pic8259.h"

#include <bit>

namespace gf1 {

void Pic8259::setInput(int line, bool high) {
    uint8_t bit = uint8_t(1u << line);
    if (high && !(inputs_ & bit)) requests_ |= bit;
    inputs_ = high ? (inputs_ | bit) : (inputs_ & ~bit);
}

void Pic8259::writeCommand(uint8_t value) {
    if ((value & 0x18) == 0x08) { // OCW3: bits 1..0 = 10 read requests, 11 read in-service
        if (value & 0x02) readInService_ = (value & 0x01) != 0;
        return;
    }
    if (value & 0x10) return; // ICW1: initialisation is not modelled; the BIOS set-up stays
    switch (value & 0xE0) {   // OCW2
    case 0x20:                // non-specific EOI: the highest level in service
        if (inService_) inService_ &= uint8_t(inService_ - 1);
        break;
    case 0x60: // specific EOI for level n
        inService_ &= uint8_t(~(1u << (value & 0x07)));
        break;
    default: break; // rotations and priority commands are not modelled
    }
}

int Pic8259::deliverable(uint8_t extraRequests) const {
    uint8_t candidates = uint8_t((requests_ | extraRequests) & ~mask_);
    if (candidates == 0) return NONE;
    int line = std::countr_zero(candidates);
    // Level 0 is the highest; an equal or higher level in service blocks the request.
    uint8_t blocking = uint8_t((2u << line) - 1);
    return (inService_ & blocking) ? NONE : line;
}

void Pic8259::acknowledge(int line) {
    uint8_t bit = uint8_t(1u << line);
    requests_ &= uint8_t(~bit);
    inService_ |= bit;
}

} // namespace gf1

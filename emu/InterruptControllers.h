// The two 8259s of a PC: master at 0x20/0x21 (vectors 0x08-0x0F), slave at 0xA0/0xA1
// (vectors 0x70-0x77) cascaded on the master's line 2.
#pragma once

#include "emu/Pic8259.h"

#include <cstdint>
#include <optional>

namespace gf1 {

class InterruptControllers {
public:
    static bool decodes(uint16_t port) {
        return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
    }

    // IRQ 0..15; IRQ 2 is line 2 of the master (vector 0x0A), beside the cascade.
    void setInput(int irq, bool high);
    uint8_t read(uint16_t port) const;
    void write(uint16_t port, uint8_t value);

    // A request would be taken now if the processor's interrupt flag allowed it.
    bool pending() const;
    // The processor's acknowledge: the vector of the request taken, if any.
    std::optional<uint8_t> acknowledge();
    // What a BIOS handler does on a vector nobody hooked: end of interrupt for its level.
    void endOfInterrupt(uint8_t vector);

    const Pic8259& master() const { return master_; }
    const Pic8259& slave() const { return slave_; }

private:
    uint8_t cascade() const { return slave_.deliverable() != Pic8259::NONE ? 0x04 : 0x00; }

    Pic8259 master_;
    Pic8259 slave_;
};

} // namespace gf1

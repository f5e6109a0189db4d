// Port I/O on the software machine.
#pragma once

#include "emu/Machine.h"
#include "platform/PortIo.h"

namespace gf1 {

class MachinePorts final : public PortIo {
public:
    explicit MachinePorts(Machine& machine) : machine_(machine) {}
    uint8_t in8(uint16_t port) override { return machine_.in8(port); }
    uint16_t in16(uint16_t port) override { return machine_.in16(port); }
    void out8(uint16_t port, uint8_t value) override { machine_.out8(port, value); }
    void out16(uint16_t port, uint16_t value) override { machine_.out16(port, value); }

private:
    Machine& machine_;
};

} // namespace gf1

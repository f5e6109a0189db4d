// x86 port I/O: the only way the driver reaches the card and the interrupt controllers.
#pragma once

#include <cstdint>

namespace gf1 {

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual uint16_t in16(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual void out16(uint16_t port, uint16_t value) = 0;
};

} // namespace gf1

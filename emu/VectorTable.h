// The processor's interrupt vector table: 256 entries, each a routine of the program.
#pragma once

#include <array>
#include <cstdint>

namespace gf1 {

struct InterruptVector {
    void (*routine)() = nullptr; // what the offset points at
    uint16_t selector = 0;       // kept as given
};

class VectorTable {
public:
    InterruptVector get(uint8_t vector) const { return vectors_[vector]; }
    void set(uint8_t vector, InterruptVector entry) { vectors_[vector] = entry; }

private:
    std::array<InterruptVector, 256> vectors_{};
};

} // namespace gf1

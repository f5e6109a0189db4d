// Getting and setting an interrupt vector (the DOS extender's functions 35h and 25h).
#pragma once

#include <cstdint>

namespace gf1 {

// A routine of the program that can stand on a vector; the machine calls it with interrupts off.
using InterruptRoutine = void (*)();

// A far address: the routine stands for the 32-bit offset, the selector is kept as given.
struct FarPointer {
    InterruptRoutine routine = nullptr;
    uint16_t selector = 0;
};

class InterruptVectors {
public:
    virtual ~InterruptVectors() = default;
    virtual FarPointer getVector(uint8_t vector) = 0;               // function 35h
    virtual void setVector(uint8_t vector, FarPointer handler) = 0; // function 25h
};

} // namespace gf1

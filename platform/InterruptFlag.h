// The processor's interrupt flag: save-and-clear and restore, never a plain "set".
#pragma once

#include <cstdint>

namespace gf1 {

class InterruptFlag {
public:
    virtual ~InterruptFlag() = default;
    // pushf; cli: returns the flags as they were.
    virtual uint32_t saveAndDisable() = 0;
    // popf: interrupts are on again only if they were on when the flags were saved.
    virtual void restore(uint32_t savedFlags) = 0;
    virtual bool enabled() const = 0;
};

// The common bracket: interrupts off for the guard's scope, the caller's flags back afterwards.
class InterruptsOff {
public:
    explicit InterruptsOff(InterruptFlag& flag) : flag_(flag), saved_(flag.saveAndDisable()) {}
    ~InterruptsOff() { flag_.restore(saved_); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    InterruptFlag& flag_;
    uint32_t saved_;
};

} // namespace gf1

// The GF1's two timers: 8-bit counters in 80 us and 320 us steps, the AdLib-style interface at
// B+8/B+9, the IRQ enables of register 0x45 and the reload registers 0x46/0x47.
#pragma once

#include <cstdint>

namespace gf1 {

class Gf1Timers {
public:
    static constexpr uint64_t NEVER = UINT64_MAX;

    // Register 0x45: bit 0 latch mode, bit 2 timer 1 IRQ enable, bit 3 timer 2 IRQ enable.
    void writeControl(uint8_t value);
    uint8_t control() const { return control_; }
    // Registers 0x46 / 0x47.
    void writeReload(int timer, uint8_t value) { timers_[timer].reload = value; }
    // B+8 and B+9.
    void writeIndex(uint8_t value) { index_ = value; }
    void writeData(uint8_t value);
    uint8_t data() const { return data_; }
    uint8_t status() const;

    // IRQ flags: bit 0 timer 1, bit 1 timer 2.
    uint8_t irqFlags() const { return irqFlags_; }

    // Counts every step up to `ticks`; steps fall on whole multiples of the step length.
    void advanceTo(uint64_t ticks);
    // The tick at which a timer next sets an IRQ flag that is clear now; NEVER if none.
    uint64_t nextIrqTick() const;
    // The chip held in reset: timers stopped, flags and enables cleared.
    void reset();

private:
    struct Timer {
        uint8_t reload = 0;
        uint16_t count = 0; // the 8-bit counter; 0x100 is the overflow
        bool running = false;
        bool masked = false; // masks the AdLib "expired" flag only
        bool expired = false;
    };

    void start(int timer, bool run);
    static uint64_t stepTicks(int timer);

    Timer timers_[2];
    uint8_t control_ = 0;
    uint8_t irqFlags_ = 0;
    uint8_t index_ = 0;
    uint8_t data_ = 0;
    uint64_t ticks_ = 0;
};

} // namespace gf1

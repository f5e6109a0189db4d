// The GF1 timers: timer control B+8/B+9, register 0x45 and the reloads 0x46/0x47.
#include "emu/gf1/Gf1Timers.h"

#include "emu/BaseClock.h"

#include <algorithm>

namespace gf1 {

uint64_t Gf1Timers::stepTicks(int timer) {
    return timer == 0 ? TIMER1_STEP_TICKS : TIMER2_STEP_TICKS;
}

void Gf1Timers::writeControl(uint8_t value) {
    // Writing 0 to an enable bit clears that timer's IRQ flag: this is the acknowledge.
    if (!(value & 0x04)) irqFlags_ &= uint8_t(~0x01);
    if (!(value & 0x08)) irqFlags_ &= uint8_t(~0x02);
    control_ = value;
}

void Gf1Timers::writeData(uint8_t value) {
    data_ = value;
    // With 0x45 bit 0 set B+8/B+9 are plain latches; only index 4 is the timer command.
    if ((control_ & 0x01) || index_ != 0x04) return;
    if (value & 0x80) { // reset the expired flags, the other bits are ignored
        timers_[0].expired = false;
        timers_[1].expired = false;
        return;
    }
    timers_[0].masked = (value & 0x40) != 0;
    timers_[1].masked = (value & 0x20) != 0;
    start(0, (value & 0x01) != 0);
    start(1, (value & 0x02) != 0);
}

void Gf1Timers::start(int timer, bool run) {
    Timer& t = timers_[timer];
    // A stopped timer holds its reload value; a running one is not restarted by a repeat.
    if (!run || !t.running) t.count = t.reload;
    t.running = run;
}

uint8_t Gf1Timers::status() const {
    if (control_ & 0x01) return index_;
    uint8_t value = 0;
    if (timers_[0].expired) value |= 0x40; // timer 1 expired
    if (timers_[1].expired) value |= 0x20; // timer 2 expired
    if (value) value |= 0x80;              // either expired
    if (irqFlags_ & 0x01) value |= 0x04;   // timer 1 IRQ
    if (irqFlags_ & 0x02) value |= 0x02;   // timer 2 IRQ
    return value;
}

void Gf1Timers::advanceTo(uint64_t ticks) {
    if (ticks <= ticks_) return;
    for (int i = 0; i < 2; ++i) {
        Timer& t = timers_[i];
        if (!t.running) continue;
        uint64_t steps = ticks / stepTicks(i) - ticks_ / stepTicks(i);
        uint64_t toOverflow = 0x100u - t.count;
        if (steps < toOverflow) {
            t.count = uint16_t(t.count + steps);
            continue;
        }
        // Overflowed at least once: flags set, and the counter runs on from the reload value.
        uint64_t period = 0x100u - t.reload;
        t.count = uint16_t(t.reload + (steps - toOverflow) % period);
        if (!t.masked) t.expired = true;
        uint8_t enable = i == 0 ? 0x04 : 0x08;
        if (control_ & enable) irqFlags_ |= uint8_t(1u << i);
    }
    ticks_ = ticks;
}

uint64_t Gf1Timers::nextIrqTick() const {
    uint64_t next = NEVER;
    for (int i = 0; i < 2; ++i) {
        const Timer& t = timers_[i];
        uint8_t enable = i == 0 ? 0x04 : 0x08;
        if (!t.running || !(control_ & enable) || (irqFlags_ & (1u << i))) continue;
        uint64_t step = stepTicks(i);
        next = std::min(next, (ticks_ / step + (0x100u - t.count)) * step);
    }
    return next;
}

void Gf1Timers::reset() {
    for (Timer& t : timers_) {
        t.running = false;
        t.count = t.reload;
        t.expired = false;
        t.masked = false;
    }
    control_ = 0;
    irqFlags_ = 0;
}

} // namespace gf1

// The interrupt flag as an owned lock with a fast uncontended path.
#include "emu/CpuInterruptFlag.h"

namespace gf1 {

uint32_t CpuInterruptFlag::saveAndDisable() {
    // Already clear for this thread (a bracket inside a handler or inside a bracket): nothing
    // to take, and the matching restore gives nothing back.
    std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) return 0;
    acquire(FOREGROUND_WAITER, self);
    return INTERRUPT_ENABLE;
}

bool CpuInterruptFlag::restore(uint32_t savedFlags) {
    if (!(savedFlags & INTERRUPT_ENABLE) || enabled()) return false;
    release();
    return true;
}

void CpuInterruptFlag::acquire(uint32_t waiter, std::thread::id self) {
    uint32_t expected = 0;
    if (!state_.compare_exchange_strong(expected, HELD, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
        std::unique_lock lock(mutex_);
        state_.fetch_add(waiter, std::memory_order_relaxed);
        // A foreground thread also gives way to interrupts that are waiting, so that a loop of
        // short brackets cannot starve the audio thread.
        bool yieldsToInterrupts = waiter == FOREGROUND_WAITER;
        for (;;) {
            uint32_t state = state_.load(std::memory_order_relaxed);
            bool blocked = (state & HELD) || (yieldsToInterrupts && (state & INTERRUPT_WAITERS));
            if (!blocked) {
                if (state_.compare_exchange_weak(state, (state - waiter) | HELD,
                                                 std::memory_order_acquire,
                                                 std::memory_order_relaxed))
                    break;
                continue;
            }
            released_.wait(lock);
        }
    }
    owner_.store(self, std::memory_order_relaxed);
}

void CpuInterruptFlag::release() {
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    uint32_t previous = state_.fetch_and(~HELD, std::memory_order_release);
    if (previous != HELD) {
        // Someone waits: take the mutex so the wake-up cannot fall between its test and its wait.
        { std::lock_guard lock(mutex_); }
        released_.notify_all();
    }
}

} // namespace gf1

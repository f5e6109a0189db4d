// The interrupt flag as an owned lock with a fast uncontended path.
#include "emu/CpuInterruptFlag.h"

namespace gf1 {

uint32_t CpuInterruptFlag::saveAndDisable() {
    // Already clear for this thread (a bracket inside a handler or inside a bracket): nothing
    // to take, and the matching restore gives nothing back.
    std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) return 0;
    acquire(kForegroundWaiter, self);
    return kInterruptEnable;
}

bool CpuInterruptFlag::restore(uint32_t savedFlags) {
    if (!(savedFlags & kInterruptEnable) || enabled()) return false;
    release();
    return true;
}

void CpuInterruptFlag::acquire(uint32_t waiter, std::thread::id self) {
    uint32_t expected = 0;
    if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
        std::unique_lock lock(mutex_);
        state_.fetch_add(waiter, std::memory_order_relaxed);
        // A foreground thread also gives way to interrupts that are waiting, so that a loop of
        // short brackets cannot starve the audio thread.
        bool yieldsToInterrupts = waiter == kForegroundWaiter;
        for (;;) {
            uint32_t state = state_.load(std::memory_order_relaxed);
            bool blocked = (state & kHeld) || (yieldsToInterrupts && (state & kInterruptWaiters));
            if (!blocked) {
                if (state_.compare_exchange_weak(state, (state - waiter) | kHeld,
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
    uint32_t previous = state_.fetch_and(~kHeld, std::memory_order_release);
    if (previous != kHeld) {
        // Someone waits: take the mutex so the wake-up cannot fall between its test and its wait.
        { std::lock_guard lock(mutex_); }
        released_.notify_all();
    }
}

} // namespace gf1

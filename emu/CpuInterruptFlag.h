// The processor's interrupt flag, made a real lock so that it also holds with an audio thread:
// the thread that clears it owns it, and an interrupt is delivered only by a thread that holds
// it, so a foreground bracket keeps the interrupt out for real.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace gf1 {

class CpuInterruptFlag {
public:
    static constexpr uint32_t INTERRUPT_ENABLE = 0x0200; // IF in the flags register

    // pushf; cli. Returns the flags as the calling thread saw them.
    uint32_t saveAndDisable();
    // popf. Returns true when this gave the flag back (interrupts are on again).
    bool restore(uint32_t savedFlags);
    // As the calling thread sees it: clear while this thread holds the flag.
    bool enabled() const {
        return owner_.load(std::memory_order_relaxed) != std::this_thread::get_id();
    }

    // The machine's side: take the flag to run a handler, waiting for a foreground bracket to end.
    // A waiting interrupt goes before a foreground thread that wants the flag again.
    void acquireForInterrupt() { acquire(INTERRUPT_WAITER, std::this_thread::get_id()); }
    void releaseAfterInterrupt() { release(); }

private:
    static constexpr uint32_t HELD = 1;
    static constexpr uint32_t INTERRUPT_WAITER = 1u << 1;
    static constexpr uint32_t INTERRUPT_WAITERS = 0x7FFFu << 1;
    static constexpr uint32_t FOREGROUND_WAITER = 1u << 16;

    void acquire(uint32_t waiter, std::thread::id self);
    void release();

    std::atomic<uint32_t> state_{0}; // HELD plus counts of waiting threads
    std::atomic<std::thread::id> owner_{};
    std::mutex mutex_;
    std::condition_variable released_;
};

} // namespace gf1

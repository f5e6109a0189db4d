// The machine's state lock: held for one port access or one rendered chunk, so a short spin
// costs less than a sleeping mutex would.
#pragma once

#include <atomic>
#include <thread>

namespace gf1 {

class SpinLock {
public:
    void lock() {
        while (locked_.exchange(true, std::memory_order_acquire)) {
            int spins = 0;
            while (locked_.load(std::memory_order_relaxed)) {
                // The holder may be rendering a chunk or may have been preempted: give way.
                if (++spins > 64) std::this_thread::yield();
            }
        }
    }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

} // namespace gf1

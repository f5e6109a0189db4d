// The interrupt flag and state lock: a std::mutex with a word of fairness between the sides.
#include "emu/CpuInterruptFlag.h"

#include <thread>

namespace gf1 {

void CpuInterruptFlag::lockSlowly(Side side) {
    std::atomic<uint32_t>& mine = waiting_[side == Side::Render ? 1 : 0];
    const std::atomic<uint32_t>& theirs = waiting_[side == Side::Render ? 0 : 1];
    // A thread that has just unlocked would otherwise win the mutex again before the woken
    // waiter runs. The other side counts itself only while blocked in lock below, so two threads
    // never wait here for each other.
    while (theirs.load(std::memory_order_relaxed) != 0)
        std::this_thread::yield();
    if (mutex_.try_lock()) return;
    mine.fetch_add(1, std::memory_order_relaxed);
    mutex_.lock();
    mine.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace gf1

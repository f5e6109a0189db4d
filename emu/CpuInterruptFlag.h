// The processor's interrupt flag, made a real lock so that it also holds with an audio thread,
// and the machine's state lock in the same std::mutex. A thread that clears the flag holds the
// machine until it restores it, so the port accesses of a bracket take no lock of their own; an
// interrupt runs on a thread that holds the machine with the flag taken for the handler. The
// render thread holds the machine for each chunk it renders, so card time stands still while a
// foreground bracket runs, as the bracket's port accesses expect.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace gf1 {

class CpuInterruptFlag {
public:
    static constexpr uint32_t INTERRUPT_ENABLE = 0x0200; // IF in the flags register

    // Which side wants the machine: each gives way to the other's waiting threads, so that
    // neither a loop of short brackets nor a render loop keeps the other out.
    enum class Side { Foreground, Render };

    // `oneThread`: every access, bracket and render comes from one thread (an offline render),
    // so the flag needs no lock and a bracket costs no locked instruction.
    explicit CpuInterruptFlag(bool oneThread = false) : oneThread_(oneThread) {}

    // pushf; cli. Returns the flags as the calling thread saw them; with the flag taken, the
    // machine is held.
    uint32_t saveAndDisable() {
        if (heldByCaller()) return 0; // a bracket inside a handler or inside a bracket
        lock(Side::Foreground);
        owner_.store(callerMark(), std::memory_order_relaxed);
        return INTERRUPT_ENABLE;
    }
    // popf, in two halves: true when the saved flags give the flag back (interrupts are on
    // again). The machine stays held, to run what waited, until releaseState.
    bool restore(uint32_t savedFlags) {
        if (!(savedFlags & INTERRUPT_ENABLE) || !heldByCaller()) return false;
        owner_.store(nullptr, std::memory_order_relaxed);
        return true;
    }
    // As the calling thread sees it: clear while this thread holds the flag.
    bool enabled() const { return !heldByCaller(); }
    bool heldByCaller() const { return owner_.load(std::memory_order_relaxed) == callerMark(); }

    // The machine's state without the flag: a port access outside a bracket, a rendered chunk.
    void lock(Side side) {
        if (oneThread_) return;
        if (waiting_[side == Side::Render ? 0 : 1].load(std::memory_order_relaxed) != 0 ||
            !mutex_.try_lock())
            lockSlowly(side);
    }
    void unlock() {
        if (!oneThread_) mutex_.unlock();
    }
    // With the machine held: the flag taken for a handler and given back after it.
    void enterInterrupt() { owner_.store(callerMark(), std::memory_order_relaxed); }
    void leaveInterrupt() { owner_.store(nullptr, std::memory_order_relaxed); }

private:
    void lockSlowly(Side side);

    // Each thread's own address, cheaper to find than its id.
    static const void* callerMark() {
        static thread_local char mark;
        return &mark;
    }

    const bool oneThread_;
    std::mutex mutex_;
    // The thread that holds the flag (cleared it, or runs a handler), null when none does. Only
    // the holder writes it, so a thread finds its own mark exactly while it holds the flag.
    std::atomic<const void*> owner_{nullptr};
    std::atomic<uint32_t> waiting_[2] = {0, 0}; // threads blocked in lock, by side
};

// Holds the machine for one scope unless the calling thread holds it already (inside a bracket
// or a handler).
class MachineHold {
public:
    MachineHold(CpuInterruptFlag& flag, CpuInterruptFlag::Side side)
        : flag_(flag), taken_(!flag.heldByCaller()) {
        if (taken_) flag_.lock(side);
    }
    ~MachineHold() {
        if (taken_) flag_.unlock();
    }
    MachineHold(const MachineHold&) = delete;
    MachineHold& operator=(const MachineHold&) = delete;

    // False inside a bracket or a handler: then no interrupt may be delivered from here.
    bool taken() const { return taken_; }

private:
    CpuInterruptFlag& flag_;
    bool taken_;
};

} // namespace gf1

// The software PC: the UltraSound card at its base port, the 8259 pair, the interrupt flag and
// vector table, and a clock that advances only as the card renders frames, so a port access
// always finds the card rendered up to now. Offline, one thread renders and the interrupts it
// delivers run on it; live, an audio thread renders while the foreground touches ports from its
// own thread. One lock guards it all: a foreground bracket holds it from cli to popf, so the
// accesses inside take no lock of their own.
#pragma once

#include "emu/CardConfig.h"
#include "emu/CpuInterruptFlag.h"
#include "emu/InterruptControllers.h"
#include "emu/VectorTable.h"
#include "emu/gf1/GusCard.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gf1 {

// Who uses a machine: threads that share it (live play: an audio thread renders while the
// foreground writes ports), or one thread alone (an offline render), which then takes no lock.
enum class MachineThreads { Shared, One };

class Machine {
public:
    explicit Machine(const CardConfig& config = {},
                     MachineThreads threads = MachineThreads::Shared);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const CardConfig& config() const { return config_; }
    // The ULTRASND value of a PC with this card (ultrasndFor), whether or not it is fitted.
    std::string ultrasnd() const { return ultrasndFor(config_); }

    // x86 port I/O. The card answers at its base port, the 8259s at 0x20/0x21 and 0xA0/0xA1;
    // other ports read 0xFF and ignore writes. A write may deliver an interrupt before it
    // returns, on the calling thread, when the interrupt flag is set for it. Inside a bracket
    // (or a handler) an access costs no lock.
    // The card's ports inside a bracket or a handler, the whole of an upload, take the inline
    // path: no lock to take and no interrupt to deliver.
    uint8_t in8(uint16_t port) {
        if (flag_.heldByCaller() && cardAt(port)) {
            uint8_t value = card_.read(port);
            syncLine(); // a consumed report may lower the line; it never raises it
            return value;
        }
        return in8Unheld(port);
    }
    uint16_t in16(uint16_t port);
    void out8(uint16_t port, uint8_t value) {
        if (flag_.heldByCaller() && cardAt(port)) {
            // Selects, the data latch and DRAM leave the line as it was.
            if (card_.write(port, value)) syncLine();
            return;
        }
        out8Unheld(port, value);
    }
    void out16(uint16_t port, uint16_t value) {
        if (flag_.heldByCaller() && cardDataPort16(port)) {
            if (card_.writeData16(value)) syncLine();
            return;
        }
        out16Unheld(port, value);
    }

    // The processor's interrupt flag (pushf; cli / popf). Restoring it delivers what waited.
    uint32_t saveAndDisableInterrupts() { return flag_.saveAndDisable(); }
    void restoreInterrupts(uint32_t savedFlags) {
        if (!flag_.restore(savedFlags)) return;
        if (requestWaiting_) deliverWaiting();
        flag_.unlock();
    }
    bool interruptsEnabled() const { return flag_.enabled(); }

    InterruptVector getVector(uint8_t vector);
    void setVector(uint8_t vector, InterruptVector entry);

    // Renders frames of interleaved 16-bit stereo and delivers each interrupt at the frame it
    // falls on: the handler runs on the calling thread with the interrupt flag held. The render
    // waits for a foreground bracket to end before its next chunk.
    void render(int16_t* interleavedStereo, size_t frames);

    uint64_t frame() const { return frame_.load(std::memory_order_relaxed); }
    uint64_t ticks();
    // Before a driver opens the card: its memory made present at once (CardMemory::prefault).
    // Once a song is up: the pages that hold only zeros go back (CardMemory::releaseZeroPages),
    // so the driver's probe of every page leaves none of them resident.
    void prefaultCardMemory();
    void releaseZeroCardPages();
    double frameRateHz();
    // The frame rate rounded down to whole hertz, for files.
    uint32_t wholeFrameRateHz();
    uint64_t interruptsDelivered() const { return delivered_.load(std::memory_order_relaxed); }

    // Direct views for tests and benchmarks, only while no other thread uses the machine.
    GusCard& card() { return card_; }
    InterruptControllers& interruptControllers() { return controllers_; }

private:
    // Kept out of line so that the inline paths above stay small enough for a few registers.
    [[gnu::noinline]] uint8_t in8Unheld(uint16_t port);
    [[gnu::noinline]] void out8Unheld(uint16_t port, uint8_t value);
    [[gnu::noinline]] void out16Unheld(uint16_t port, uint16_t value);
    bool cardAt(uint16_t port) const { return config_.fitted && card_.decodes(port); }
    bool cardDataPort16(uint16_t port) const { return config_.fitted && card_.isDataPort16(port); }
    // Brings the 8259 inputs in line with the board's output; true if a request is waiting.
    bool syncLine() {
        if (card_.irqNumber() == lineIrq_ && card_.irqLevel() == lineHigh_) return requestWaiting_;
        return lineChanged();
    }
    bool lineChanged();
    // After any change to the controllers: is a request waiting for the processor?
    void refreshRequest() { requestWaiting_ = controllers_.pending(); }
    // With the machine held and the flag free for the calling thread: runs the handlers of the
    // requests that wait, on this thread.
    void deliverWaiting();

    CardConfig config_;
    GusCard card_;
    InterruptControllers controllers_;
    VectorTable vectors_;
    CpuInterruptFlag flag_; // and the lock of the card, controllers and vectors
    int lineIrq_ = 0;
    bool lineHigh_ = false;
    bool requestWaiting_ = false;
    std::atomic<uint64_t> frame_{0};
    std::atomic<uint64_t> delivered_{0};
};

} // namespace gf1

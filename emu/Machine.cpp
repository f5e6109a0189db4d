// The software PC: port decoding, interrupt delivery and the render loop.
#include "emu/Machine.h"

#include "emu/gf1/VoiceEngine.h"

#include <algorithm>
#include <mutex>

namespace gf1 {

using Guard = std::lock_guard<SpinLock>;

Machine::Machine(const CardConfig& config)
    : config_(config), card_(config.basePort, config.memoryKb * 1024) {}

uint8_t Machine::in8(uint16_t port) {
    Guard guard(lock_);
    if (cardAt(port)) {
        uint8_t value = card_.read(port);
        syncLine(); // a consumed report may lower the line; it never raises it
        return value;
    }
    if (InterruptControllers::decodes(port)) return controllers_.read(port);
    return 0xFF;
}

uint16_t Machine::in16(uint16_t port) {
    if (cardDataPort16(port)) {
        Guard guard(lock_);
        uint16_t value = card_.readData16();
        syncLine();
        return value;
    }
    // Elsewhere a 16-bit access is two byte accesses, low port first.
    uint8_t low = in8(port);
    return uint16_t(low | (in8(uint16_t(port + 1)) << 8));
}

void Machine::out8(uint16_t port, uint8_t value) {
    bool waiting = false;
    {
        Guard guard(lock_);
        if (cardAt(port)) {
            card_.write(port, value);
            waiting = syncLine();
        } else if (InterruptControllers::decodes(port)) {
            controllers_.write(port, value);
            refreshRequest();
            waiting = requestWaiting_;
        }
    }
    if (waiting) deliverInterrupts();
}

void Machine::out16(uint16_t port, uint16_t value) {
    if (cardDataPort16(port)) {
        bool waiting = false;
        {
            Guard guard(lock_);
            card_.writeData16(value);
            waiting = syncLine();
        }
        if (waiting) deliverInterrupts();
        return;
    }
    out8(port, uint8_t(value));
    out8(uint16_t(port + 1), uint8_t(value >> 8));
}

InterruptVector Machine::getVector(uint8_t vector) {
    Guard guard(lock_);
    return vectors_.get(vector);
}

void Machine::setVector(uint8_t vector, InterruptVector entry) {
    Guard guard(lock_);
    vectors_.set(vector, entry);
}

uint64_t Machine::ticks() {
    Guard guard(lock_);
    return card_.chip().ticks();
}

double Machine::frameRateHz() {
    Guard guard(lock_);
    return card_.chip().frameRateHz();
}

uint32_t Machine::wholeFrameRateHz() {
    Guard guard(lock_);
    return 617400u / card_.chip().activeVoices();
}

bool Machine::lineChanged() {
    // The chip raises its line, the board routes it to an IRQ number, the 8259 sees edges.
    int irq = card_.irqNumber();
    bool high = card_.irqLevel();
    if (lineIrq_ != 0 && lineHigh_ && irq != lineIrq_) controllers_.setInput(lineIrq_, false);
    if (irq != 0) controllers_.setInput(irq, high);
    lineIrq_ = irq;
    lineHigh_ = high;
    refreshRequest();
    return requestWaiting_;
}

void Machine::refreshRequest() {
    requestWaiting_ = controllers_.pending();
    requestHint_.store(requestWaiting_, std::memory_order_relaxed);
}

void Machine::deliverWaiting() {
    for (;;) {
        if (!requestHint_.load(std::memory_order_relaxed)) return;
        // With the flag clear for this thread the request waits for its restore.
        if (!flag_.enabled()) return;
        {
            Guard guard(lock_);
            if (!requestWaiting_) return;
        }
        // Waits while another thread's bracket holds the flag; the state lock is not held, so
        // that thread's port accesses go on.
        flag_.acquireForInterrupt();
        std::optional<uint8_t> vector;
        InterruptVector entry;
        {
            Guard guard(lock_);
            vector = controllers_.acknowledge();
            if (vector) entry = vectors_.get(*vector);
            if (vector && !entry.routine) controllers_.endOfInterrupt(*vector);
            refreshRequest();
        }
        // The handler runs with the flag held, its port accesses re-entering the machine.
        if (vector && entry.routine) entry.routine();
        flag_.releaseAfterInterrupt();
        if (!vector) return; // another thread took it meanwhile
        delivered_.fetch_add(1, std::memory_order_relaxed);
    }
}

void Machine::render(int16_t* out, size_t frames) {
    size_t done = 0;
    for (;;) {
        deliverInterrupts();
        if (done == frames) return;
        Guard guard(lock_);
        // Up to the next frame at which the line may rise, so that its interrupt lands there.
        uint32_t limit = uint32_t(std::min<size_t>(frames - done, RENDER_BLOCK_FRAMES));
        uint32_t chunk = card_.framesUntilLineRises(limit);
        card_.render(out + 2 * done, chunk);
        done += chunk;
        frame_.fetch_add(chunk, std::memory_order_relaxed);
        syncLine();
    }
}

} // namespace gf1

// The software PC: port decoding, interrupt delivery and the render loop.
#include "emu/Machine.h"

#include "emu/gf1/VoiceEngine.h"

#include <algorithm>
#include <mutex>

namespace gf1 {

using Side = CpuInterruptFlag::Side;

Machine::Machine(const CardConfig& config, MachineThreads threads)
    : config_(config), card_(config.basePort, config.memoryKb * 1024),
      flag_(threads == MachineThreads::One) {}

uint8_t Machine::in8Unheld(uint16_t port) {
    MachineHold hold(flag_, Side::Foreground);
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
        MachineHold hold(flag_, Side::Foreground);
        uint16_t value = card_.readData16();
        syncLine();
        return value;
    }
    // Elsewhere a 16-bit access is two byte accesses, low port first.
    uint8_t low = in8(port);
    return uint16_t(low | (in8(uint16_t(port + 1)) << 8));
}

void Machine::out8Unheld(uint16_t port, uint8_t value) {
    MachineHold hold(flag_, Side::Foreground);
    bool waiting = false;
    if (cardAt(port)) {
        // Selects, the data latch and DRAM leave the line as it was.
        if (card_.write(port, value)) waiting = syncLine();
    } else if (InterruptControllers::decodes(port)) {
        controllers_.write(port, value);
        refreshRequest();
        waiting = requestWaiting_;
    }
    if (waiting && hold.taken()) deliverWaiting();
}

void Machine::out16Unheld(uint16_t port, uint16_t value) {
    if (cardDataPort16(port)) {
        MachineHold hold(flag_, Side::Foreground);
        if (card_.writeData16(value) && syncLine() && hold.taken()) deliverWaiting();
        return;
    }
    out8(port, uint8_t(value));
    out8(uint16_t(port + 1), uint8_t(value >> 8));
}

InterruptVector Machine::getVector(uint8_t vector) {
    MachineHold hold(flag_, Side::Foreground);
    return vectors_.get(vector);
}

void Machine::setVector(uint8_t vector, InterruptVector entry) {
    MachineHold hold(flag_, Side::Foreground);
    vectors_.set(vector, entry);
}

uint64_t Machine::ticks() {
    MachineHold hold(flag_, Side::Foreground);
    return card_.chip().ticks();
}

void Machine::prefaultCardMemory() {
    MachineHold hold(flag_, Side::Foreground);
    card_.chip().memory().prefault();
}

void Machine::releaseZeroCardPages() {
    MachineHold hold(flag_, Side::Foreground);
    card_.chip().memory().releaseZeroPages();
}

double Machine::frameRateHz() {
    MachineHold hold(flag_, Side::Foreground);
    return card_.chip().frameRateHz();
}

uint32_t Machine::wholeFrameRateHz() {
    MachineHold hold(flag_, Side::Foreground);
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

void Machine::deliverWaiting() {
    while (requestWaiting_) {
        std::optional<uint8_t> vector = controllers_.acknowledge();
        InterruptVector entry;
        if (vector) entry = vectors_.get(*vector);
        if (vector && !entry.routine) controllers_.endOfInterrupt(*vector);
        refreshRequest();
        if (!vector) return;
        // The handler runs with the flag held, its port accesses taking no lock.
        if (entry.routine) {
            flag_.enterInterrupt();
            entry.routine();
            flag_.leaveInterrupt();
        }
        delivered_.fetch_add(1, std::memory_order_relaxed);
    }
}

void Machine::render(int16_t* out, size_t frames) {
    size_t done = 0;
    for (;;) {
        // The machine is let go between chunks, so that foreground brackets get in.
        MachineHold hold(flag_, Side::Render);
        if (hold.taken()) deliverWaiting();
        if (done == frames) return;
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

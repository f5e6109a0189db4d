// The UltraSound board around the GF1: port decoding at the base port, mix control, the IRQ and
// DMA latches (B+0x000, B+0x00B), and the routing of the chip's interrupt line to an IRQ number.
#pragma once

#include "emu/gf1/Gf1Chip.h"

#include <cstdint>

namespace gf1 {

class GusCard {
public:
    GusCard(uint16_t basePort, uint32_t memoryBytes);

    uint16_t basePort() const { return base_; }
    // B+0x000..0x00F and B+0x100..0x10F.
    bool decodes(uint16_t port) const {
        uint16_t offset = uint16_t(port - base_);
        return offset < 0x10 || (offset >= 0x100 && offset < 0x110);
    }
    bool isDataPort16(uint16_t port) const { return port == base_ + 0x104; }

    uint8_t read(uint16_t port);
    // False when the write cannot have changed the level or the routing of the line.
    bool write(uint16_t port, uint8_t value);
    // 16-bit accesses reach the chip as one only at 3X4. The write returns as write() does.
    uint16_t readData16() { return chip_.readData16(); }
    bool writeData16(uint16_t value);

    // The IRQ number the board drives (0: none) and the level on it.
    int irqNumber() const { return routedIrq_; }
    bool irqLevel() const { return routedIrq_ != 0 && chip_.lineHigh(); }

    uint32_t framesUntilLineRises(uint32_t limit) const {
        return chip_.framesUntilLineRises(limit);
    }
    void render(int16_t* interleavedStereo, uint32_t frames);

    uint8_t mixControl() const { return mixControl_; }
    uint8_t irqLatch() const { return irqLatch_; }
    uint8_t dmaLatch() const { return dmaLatch_; }
    uint8_t registerControl() const { return registerControl_; }
    Gf1Chip& chip() { return chip_; }
    const Gf1Chip& chip() const { return chip_; }

private:
    Gf1Chip chip_;
    uint16_t base_;
    uint8_t mixControl_ = 0x0B; // power-on value
    uint8_t irqLatch_ = 0;
    uint8_t dmaLatch_ = 0;
    uint8_t registerControl_ = 0;
    // A write to B+0x00B counts only as the next write after one to B+0x000.
    bool latchWindow_ = false;
    int routedIrq_ = 0; // follows mix control and the IRQ latch

    void routeIrq();
    static bool isDramAddress(uint8_t reg) { return reg == 0x43 || reg == 0x44; }
};

} // namespace gf1

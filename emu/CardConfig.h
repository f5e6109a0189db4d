// How the UltraSound is fitted in the software PC, and the ULTRASND line its setup program
// leaves in the PC's start-up files: the one record the player, the machine and the tests share.
#pragma once

#include <cstdint>
#include <string>

namespace gf1 {

struct CardConfig {
    uint16_t basePort = 0x220;
    int irq = 11; // what ULTRASND announces; the driver programs the card's latch
    int dma = 1;
    uint32_t memoryKb = 1024; // 256, 512, 768 or 1024 (rounded down to whole 256 KB banks)
    bool fitted = true;       // false: a PC with no UltraSound, its ports answer nothing
};

// "220,1,1,11,11": base port, DMA channel, second DMA channel, IRQ line, second IRQ line. The
// driver sets both latches to combine (bit 6: the record channel is the playback channel, the
// MIDI interrupt shares the GF1's line), so the second numbers repeat the first.
std::string ultrasndFor(const CardConfig& card);

} // namespace gf1

// How the software card is fitted, and the ULTRASND line its setup program would have left.
#pragma once

#include "emu/Machine.h"

#include <string>

namespace gf1 {

struct CardSetup {
    int port = 0x220;
    int irq = 11;
    int dma = 1;
    int memoryKb = 1024;
    bool fitted = true; // --no-card: a PC with no UltraSound at all
};

MachineConfig machineConfigFor(const CardSetup& setup);

// "220,1,1,11,7": port, DMA, second DMA, IRQ, second IRQ, as the card's setup writes it.
std::string ultrasndFor(const CardSetup& setup);

// Sets ULTRASND for the card when the environment has none (a set one is used as it is).
void announceCard(const CardSetup& setup);

} // namespace gf1

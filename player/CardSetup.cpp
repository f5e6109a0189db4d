// The card's configuration as the setup program leaves it in a PC's start-up files.
#include "player/CardSetup.h"

#include <cstdio>
#include <cstdlib>

namespace gf1 {

MachineConfig machineConfigFor(const CardSetup& setup) {
    MachineConfig config;
    config.basePort = uint16_t(setup.port);
    config.irq = setup.irq;
    config.dma = setup.dma;
    config.memoryKb = uint32_t(setup.memoryKb);
    config.cardFitted = setup.fitted;
    return config;
}

std::string ultrasndFor(const CardSetup& setup) {
    char value[48];
    // The second DMA channel and IRQ line are the setup program's own defaults; nothing uses them.
    std::snprintf(value, sizeof value, "%x,%d,%d,%d,%d", setup.port, setup.dma, setup.dma,
                  setup.irq, 7);
    return value;
}

void announceCard(const CardSetup& setup) {
    if (!setup.fitted || std::getenv("ULTRASND") != nullptr) return;
    ::setenv("ULTRASND", ultrasndFor(setup).c_str(), 1);
}

} // namespace gf1

// The ULTRASND line of a card.
#include "emu/CardConfig.h"

#include <cstdio>

namespace gf1 {

std::string ultrasndFor(const CardConfig& card) {
    char text[48];
    std::snprintf(text, sizeof text, "%x,%d,%d,%d,%d", card.basePort, card.dma, card.dma, card.irq,
                  card.irq);
    return text;
}

} // namespace gf1

// The card's DRAM with its behaviour above the fitted memory.
#include "emu/gf1/CardMemory.h"

#include <algorithm>

namespace gf1 {

CardMemory::CardMemory(uint32_t fittedBytes)
    : fitted_(std::min(fittedBytes, kAddressSpace) / kBankBytes * kBankBytes),
      bytes_(kAddressSpace + 1, 0xFF) {
    // Fitted DRAM powers up as zeros here, so that renders do not depend on what was there.
    std::fill(bytes_.begin(), bytes_.begin() + fitted_, 0x00);
    bytes_[kAddressSpace] = bytes_[0];
}

void CardMemory::write(uint32_t address, uint8_t value) {
    address &= kAddressSpace - 1;
    // Above the fitted banks a write is lost: no bank answers its select line.
    if (address >= fitted_) return;
    bytes_[address] = value;
    if (address == 0) bytes_[kAddressSpace] = value;
}

} // namespace gf1

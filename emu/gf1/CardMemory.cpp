// The card's DRAM with its behaviour above the fitted memory (the GF1 hardware notes, section 4).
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

void CardMemory::setWrapping(bool wraps) {
    wraps_ = wraps && fitted_ != 0;
    if (!wraps_) {
        std::fill(bytes_.begin() + fitted_, bytes_.end() - 1, 0xFF);
        return;
    }
    for (uint32_t address = fitted_; address < kAddressSpace; ++address)
        bytes_[address] = bytes_[address % fitted_];
}

void CardMemory::write(uint32_t address, uint8_t value) {
    address &= kAddressSpace - 1;
    if (wraps_) {
        // Every alias holds the byte, so the voices read it wherever they address it.
        for (uint32_t alias = address % fitted_; alias < kAddressSpace; alias += fitted_)
            bytes_[alias] = value;
        bytes_[kAddressSpace] = bytes_[0];
        return;
    }
    // Above the fitted banks a write is lost: no bank answers its select line.
    if (address >= fitted_) return;
    bytes_[address] = value;
    if (address == 0) bytes_[kAddressSpace] = value;
}

} // namespace gf1

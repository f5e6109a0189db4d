// The card's DRAM with its behaviour above the fitted memory.
#include "emu/gf1/CardMemory.h"

#include <algorithm>

namespace gf1 {

CardMemory::CardMemory(uint32_t fittedBytes)
    : fitted_(std::min(fittedBytes, ADDRESS_SPACE) / BANK_BYTES * BANK_BYTES),
      bytes_(ADDRESS_SPACE + 1, 0xFF) {
    // Fitted DRAM powers up as zeros here, so that renders do not depend on what was there.
    std::fill(bytes_.begin(), bytes_.begin() + fitted_, 0x00);
    bytes_[ADDRESS_SPACE] = bytes_[0];
}

void CardMemory::setWrapping(bool wraps) {
    wraps_ = wraps && fitted_ != 0;
    if (!wraps_) {
        std::fill(bytes_.begin() + fitted_, bytes_.end() - 1, 0xFF);
        return;
    }
    for (uint32_t address = fitted_; address < ADDRESS_SPACE; ++address)
        bytes_[address] = bytes_[address % fitted_];
}

void CardMemory::write(uint32_t address, uint8_t value) {
    address &= ADDRESS_SPACE - 1;
    if (wraps_) {
        // Every alias holds the byte, so the voices read it wherever they address it.
        for (uint32_t alias = address % fitted_; alias < ADDRESS_SPACE; alias += fitted_)
            bytes_[alias] = value;
        bytes_[ADDRESS_SPACE] = bytes_[0];
        return;
    }
    // Above the fitted banks a write is lost: no bank answers its select line.
    if (address >= fitted_) return;
    bytes_[address] = value;
    if (address == 0) bytes_[ADDRESS_SPACE] = value;
}

} // namespace gf1

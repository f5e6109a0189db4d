// The card's DRAM: 20-bit byte addresses (registers 0x43/0x44, data at 3X7), 256 KB to 1 MB
// fitted in 256 KB banks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1 {

class CardMemory {
public:
    static constexpr uint32_t ADDRESS_SPACE = 0x100000; // 1 MB
    static constexpr uint32_t BANK_BYTES = 0x40000;     // 256 KB per bank

    // fittedBytes is rounded down to whole banks and limited to 1 MB.
    explicit CardMemory(uint32_t fittedBytes);
    ~CardMemory();
    CardMemory(const CardMemory&) = delete;
    CardMemory& operator=(const CardMemory&) = delete;

    uint32_t fittedBytes() const { return fitted_; }
    // A board on which the upper addresses wrap onto the fitted banks (the bank selects are not
    // all decoded): a write lands at address mod the fitted size, and every alias reads it. For
    // testing drivers against such boards; the GF1 Classic does not do this.
    void setWrapping(bool wraps);
    uint8_t read(uint32_t address) const { return bytes_[address & (ADDRESS_SPACE - 1)]; }
    void write(uint32_t address, uint8_t value);

    // The whole address space plus one guard byte that mirrors byte 0, so the voice engine can
    // read the byte after any address without wrapping it. Unfitted memory reads 0xFF.
    const uint8_t* data() const { return bytes_; }

    // Makes every page present in one call. A driver's size probe reads and writes every page,
    // two page faults each, which cost more than this.
    void prefault();
    // Gives the host back the pages that hold only zeros (a driver's size probe touches every
    // page and leaves them as it found them); they read as zeros again when next touched.
    void releaseZeroPages();

private:
    uint32_t fitted_;
    bool wraps_ = false;
    size_t mappedBytes_;
    // Page-aligned and zeroed by the host: a page is resident only once something writes it.
    uint8_t* bytes_;
};

} // namespace gf1

// The allocator of card memory: a free list kept in the memory it hands out, the same rules
// whether that memory is the card's own or a host copy of it that a plan runs on.
#pragma once

#include "song/SoundError.h"

#include <cstdint>

namespace gf1 {

// The words a heap keeps its free list in: 32 bits, little-endian, at byte addresses.
class HeapMemory {
public:
    virtual uint32_t peek32(uint32_t address) = 0;
    virtual void poke32(uint32_t address, uint32_t value) = 0;

protected:
    ~HeapMemory() = default;
};

// Sizes count in 32-byte granules; a block is carved from the top of the first free block that
// holds it, and the free list stays in address order with every block inside one 256 KB bank.
// Only a block for data that an 8-bit voice plays may run over a bank boundary (a 16-bit voice's
// addresses stay in their bank): allocAcrossBanks and freeAcrossBanks.
class CardHeap {
public:
    static constexpr uint32_t BANK_BYTES = 0x40000;
    static constexpr uint32_t BANK_GAP = 32; // each further bank's first bytes belong to no block
    static constexpr uint32_t MAX_FREE_BLOCKS = 0x100000 / 32; // one per granule of 1 MB

    explicit CardHeap(HeapMemory& memory) : memory_(memory) {}
    CardHeap(const CardHeap&) = delete;
    CardHeap& operator=(const CardHeap&) = delete;

    static constexpr uint32_t rounded(uint32_t bytes) { return (bytes + 31) & ~uint32_t(31); }

    // A fresh free list over `measuredBytes` of memory from `base` on, split at the banks.
    void init(uint32_t measuredBytes);
    SoundError alloc(uint32_t size, uint32_t& address);
    SoundError free(uint32_t size, uint32_t address);
    // The top of a run of free blocks that meet across bank gaps, the gaps included, for a size
    // no single block holds.
    SoundError allocAcrossBanks(uint32_t size, uint32_t& address);
    // A block of allocAcrossBanks back, bank by bank; the gaps stay out of the list.
    SoundError freeAcrossBanks(uint32_t size, uint32_t address);
    // Whether a block is one this heap may have handed out and that is not free: inside the
    // memory, within one bank unless acrossBanks, apart from every free block.
    bool holds(uint32_t address, uint32_t size, bool acrossBanks);

    // Visits the free list in address order, each block's address, size and back link; the
    // visitor returns false to stop. False when the list does not end within the most blocks a
    // card can hold (memory that doesn't read back what was written, or wraps).
    template <class Visit> bool walk(Visit&& visit) {
        uint32_t walked = 0;
        for (uint32_t at = head; at != 0; at = memory_.peek32(at)) {
            if (++walked > MAX_FREE_BLOCKS) return false;
            if (!visit(at, memory_.peek32(at + 8), memory_.peek32(at + 4))) return true;
        }
        return true;
    }

    uint32_t head = 0;  // the free block with the lowest address; 0 when none is free
    uint32_t base = 32; // where the heap begins
    uint32_t bytes = 0; // the memory init was given

private:
    void unlink(uint32_t block);
    // The first bytes of the bank holding `address` that belong to no block.
    uint32_t bankFloor(uint32_t address) const;

    HeapMemory& memory_;
};

} // namespace gf1

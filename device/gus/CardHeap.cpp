// The card-memory heap's rules: first fit from the top of a block, the banks kept apart by gaps,
// coalescing on every release.
#include "device/gus/CardHeap.h"

#include <algorithm>

namespace gf1 {

namespace {

// A free block's header at its first byte: three little-endian 32-bit fields.
constexpr uint32_t NEXT = 0;
constexpr uint32_t PREV = 4;
constexpr uint32_t SIZE = 8;
constexpr uint32_t HEADER_BYTES = 12;

// The card addresses 24 bits; anything larger can never fit and would overflow the rounding.
constexpr uint32_t LARGEST_REQUEST = 0x1000000;
constexpr uint32_t MAX_BLOCKS = CardHeap::MAX_FREE_BLOCKS; // a longer walk goes in a circle

} // namespace

void CardHeap::unlink(uint32_t block) {
    const uint32_t next = memory_.peek32(block + NEXT);
    const uint32_t prev = memory_.peek32(block + PREV);
    if (next != 0) memory_.poke32(next + PREV, prev);
    if (prev != 0)
        memory_.poke32(prev + NEXT, next);
    else
        head = next;
}

uint32_t CardHeap::bankFloor(uint32_t address) const {
    const uint32_t bank = address / BANK_BYTES;
    return bank == 0 ? base : bank * BANK_BYTES + BANK_GAP;
}

SoundError CardHeap::alloc(uint32_t size, uint32_t& address) {
    if (size > LARGEST_REQUEST) return SND_ERR_NO_DRAM;
    const uint32_t need = rounded(size);
    uint32_t walked = 0;
    for (uint32_t block = head; block != 0 && walked <= MAX_BLOCKS;
         block = memory_.peek32(block + NEXT), ++walked) {
        const uint32_t blockSize = memory_.peek32(block + SIZE);
        if (blockSize < need) continue;
        const uint32_t rest = blockSize - need;
        if (rest >= HEADER_BYTES) {
            // The top of the block: the free part keeps its header and its place in the list.
            memory_.poke32(block + SIZE, rest);
            address = block + rest;
            return SND_OK;
        }
        unlink(block);
        address = block;
        return SND_OK;
    }
    return SND_ERR_NO_DRAM;
}

SoundError CardHeap::allocAcrossBanks(uint32_t size, uint32_t& address) {
    if (size > LARGEST_REQUEST) return SND_ERR_NO_DRAM;
    const uint32_t need = rounded(size);
    // A run: blocks in address order, each ending at a bank boundary and the next starting just
    // past that bank's gap. Every block of a fresh heap ends at its bank's top, and carving takes
    // tops first, so the space left in a bank sits below what a run needs of it.
    uint32_t runStart = 0, runEnd = 0, walked = 0;
    for (uint32_t block = head; block != 0 && walked <= MAX_BLOCKS;
         block = memory_.peek32(block + NEXT), ++walked) {
        const uint32_t end = block + memory_.peek32(block + SIZE);
        const bool joins = runEnd != 0 && runEnd % BANK_BYTES == 0 && block == runEnd + BANK_GAP;
        if (!joins) runStart = block;
        runEnd = end;
        if (end - runStart < need) continue;
        const uint32_t from = end - need;
        for (uint32_t at = runStart;;) {
            const uint32_t next = memory_.peek32(at + NEXT);
            if (at + memory_.peek32(at + SIZE) > from) {
                if (at < from)
                    memory_.poke32(at + SIZE, from - at); // its bottom stays free
                else
                    unlink(at);
            }
            if (at == block) break;
            at = next;
        }
        address = from;
        return SND_OK;
    }
    return SND_ERR_NO_DRAM;
}

SoundError CardHeap::free(uint32_t size, uint32_t address) {
    if (size == 0 || size > LARGEST_REQUEST) return SND_ERR_DRAM_CORRUPT;
    const uint32_t length = rounded(size);
    // A block the heap never handed out (outside the memory, across a bank, below base) would
    // join free memory that samples use.
    if (address < base || (address & 31) != 0 || address > bytes || length > bytes - address ||
        address / BANK_BYTES != (address + length - 1) / BANK_BYTES)
        return SND_ERR_DRAM_CORRUPT;
    auto writeHeader = [this](uint32_t block, uint32_t next, uint32_t prev, uint32_t blockBytes) {
        memory_.poke32(block + NEXT, next);
        memory_.poke32(block + PREV, prev);
        memory_.poke32(block + SIZE, blockBytes);
    };

    if (head == 0) {
        head = address;
        writeHeader(address, 0, 0, length);
    } else {
        bool inserted = false;
        uint32_t walked = 0;
        for (uint32_t cur = head; cur != 0 && !inserted; cur = memory_.peek32(cur + NEXT)) {
            // More blocks than granules: the list runs in a circle (memory that aliases).
            if (++walked > MAX_BLOCKS) return SND_ERR_DRAM_CORRUPT;
            const uint32_t next = memory_.peek32(cur + NEXT);
            const uint32_t prev = memory_.peek32(cur + PREV);
            const uint32_t curEnd = cur + memory_.peek32(cur + SIZE);
            // Given back twice, or overlapping free memory: refused before anything changes.
            if (address < curEnd && cur < address + length) return SND_ERR_DRAM_CORRUPT;
            if (address < cur) {
                if (prev != 0 && prev + memory_.peek32(prev + SIZE) > address)
                    return SND_ERR_DRAM_CORRUPT;
                if (prev == 0)
                    head = address;
                else
                    memory_.poke32(prev + NEXT, address);
                writeHeader(address, cur, prev, length);
                memory_.poke32(cur + PREV, address);
                inserted = true;
            } else if (next == 0) {
                memory_.poke32(cur + NEXT, address);
                writeHeader(address, 0, cur, length);
                inserted = true;
            }
        }
        // Only a card whose memory doesn't read back what was written gets here.
        if (!inserted) return SND_ERR_DRAM_CORRUPT;
    }

    // Coalesce over the whole list; the gaps at the bank starts keep banks apart.
    uint32_t cur = head;
    for (uint32_t walked = 0; cur != 0 && walked <= MAX_BLOCKS; ++walked) {
        const uint32_t next = memory_.peek32(cur + NEXT);
        const uint32_t blockSize = memory_.peek32(cur + SIZE);
        if (cur + blockSize != next) {
            cur = next;
            continue;
        }
        const uint32_t nextNext = memory_.peek32(next + NEXT);
        memory_.poke32(cur + SIZE, blockSize + memory_.peek32(next + SIZE));
        memory_.poke32(cur + NEXT, nextNext);
        if (nextNext == 0) break;
        memory_.poke32(nextNext + PREV,
                       cur); // and look at cur again: it may touch its new neighbour
    }
    return SND_OK;
}

SoundError CardHeap::freeAcrossBanks(uint32_t size, uint32_t address) {
    if (size == 0 || !holds(address, size, true)) return SND_ERR_DRAM_CORRUPT;
    const uint32_t end = address + rounded(size);
    for (uint32_t from = address; from < end;) {
        const uint32_t bankEnd = (from / BANK_BYTES + 1) * BANK_BYTES;
        const uint32_t start = std::max(from, bankFloor(from));
        const uint32_t stop = std::min(end, bankEnd);
        if (stop > start)
            if (SoundError result = free(stop - start, start); result != SND_OK) return result;
        from = bankEnd;
    }
    return SND_OK;
}

bool CardHeap::holds(uint32_t address, uint32_t size, bool acrossBanks) {
    if (size > LARGEST_REQUEST) return false;
    const uint32_t length = rounded(size);
    if (address < base || (address & 31) != 0 || address > bytes || length > bytes - address)
        return false;
    if (!acrossBanks && address / BANK_BYTES != (address + length - 1) / BANK_BYTES) return false;
    bool apart = true;
    const bool ends = walk([&](uint32_t block, uint32_t blockSize, uint32_t) {
        apart = !(address < block + blockSize && block < address + length);
        return apart;
    });
    return ends && apart;
}

void CardHeap::init(uint32_t measuredBytes) {
    if (base > BANK_BYTES) base = 32;
    bytes = measuredBytes;
    head = 0;
    // Too little memory for the space below base, one granule and the top gap: no heap.
    if (bytes < 64 || bytes < base + 2 * BANK_GAP) return;

    const uint32_t total = bytes - 32 - base;
    memory_.poke32(base + NEXT, 0);
    memory_.poke32(base + PREV, 0);
    memory_.poke32(base + SIZE, total);
    head = base;
    if (total <= BANK_BYTES) return;

    // Split the one block at the banks, so that no free block spans two of them.
    uint32_t whole = 0;
    alloc(total, whole); // an exact fit: the list is empty again
    for (uint32_t bank = 3; bank >= 1; --bank) {
        const uint32_t start = bank * BANK_BYTES + BANK_GAP;
        if (bank > 1 && total <= bank * BANK_BYTES) continue;
        // A bank that the memory ends inside gives only its measured part.
        if (bytes <= start) continue;
        const uint32_t piece = std::min(BANK_BYTES - BANK_GAP, (bytes - start) & ~uint32_t(31));
        if (piece >= 32) free(piece, start);
    }
    free(BANK_BYTES - base, base);
}

} // namespace gf1

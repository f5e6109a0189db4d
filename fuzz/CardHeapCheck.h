// The card-memory heap as the driver's free list shows it, and where a song's samples went.
#pragma once

#include "device/gus/GusDevice.h"
#include "song/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gf1 {

struct HeapBlock {
    uint32_t address;
    uint32_t size;
    bool operator==(const HeapBlock&) const = default;
};

// Walks the free list from dramHead through the driver's own DRAM reads. The first broken
// link (back link, address order, a block outside memory, a list that doesn't end), or "".
std::string readFreeList(GusDevice& device, uint32_t memoryBytes, std::vector<HeapBlock>& blocks);

// The free list of a card of this size just after open.
const std::vector<HeapBlock>& freshFreeList(uint32_t memoryKb);

// After a preparation: the first sample whose block lies outside card memory, across a bank
// boundary (16-bit, or of a song whose samples stay as loaded), over another sample or a free
// block, or whose loop addresses leave its data; "".
std::string findPlacementFault(const Song& song, const std::vector<HeapBlock>& freeList,
                               uint32_t memoryBytes);

std::string describe(const std::vector<HeapBlock>& blocks);

} // namespace gf1

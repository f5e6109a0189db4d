// The allocator of card memory, its free list kept in the card's own DRAM, and sample upload.
#include "device/gus/GusDevice.h"

#include <algorithm>

namespace gf1 {

namespace {

// A free block's header in card DRAM: three little-endian 32-bit fields.
constexpr uint32_t NEXT = 0;
constexpr uint32_t PREV = 4;
constexpr uint32_t SIZE = 8;

constexpr uint32_t BANK_BYTES = 0x40000;
constexpr uint32_t BANK_GAP = 32; // the first bytes of each further bank belong to no block
constexpr uint32_t HEADER_BYTES = 12;

// Sizes count in granules of 32 bytes.
constexpr uint32_t rounded(uint32_t bytes) {
    return (bytes + 31) & ~uint32_t(31);
}

// The card addresses 24 bits; anything larger can never fit and would overflow the rounding.
constexpr uint32_t LARGEST_REQUEST = 0x1000000;
constexpr uint32_t MAX_BLOCKS = GusDevice::MAX_FREE_BLOCKS; // a longer walk goes in a circle

} // namespace

SoundError GusDevice::dramAlloc(uint32_t size, uint32_t& address) {
    if (size > LARGEST_REQUEST) return SND_ERR_NO_DRAM;
    const uint32_t need = rounded(size);
    uint32_t walked = 0;
    for (uint32_t block = dramHead; block != 0 && walked <= MAX_BLOCKS;
         block = dramPeek32(block + NEXT), ++walked) {
        const uint32_t blockSize = dramPeek32(block + SIZE);
        if (blockSize < need) continue;
        const uint32_t rest = blockSize - need;
        if (rest >= HEADER_BYTES) {
            // The top of the block: the free part keeps its header and its place in the list.
            dramPoke32(block + SIZE, rest);
            address = block + rest;
            return SND_OK;
        }
        const uint32_t next = dramPeek32(block + NEXT);
        const uint32_t prev = dramPeek32(block + PREV);
        if (next != 0) dramPoke32(next + PREV, prev);
        if (prev != 0)
            dramPoke32(prev + NEXT, next);
        else
            dramHead = next;
        address = block;
        return SND_OK;
    }
    return SND_ERR_NO_DRAM;
}

SoundError GusDevice::dramFree(uint32_t size, uint32_t address) {
    if (size == 0 || size > LARGEST_REQUEST) return SND_ERR_DRAM_CORRUPT;
    const uint32_t length = rounded(size);
    // A block the heap never handed out (outside the memory, across a bank, below dramBase)
    // would join free memory that samples use.
    if (address < dramBase || (address & 31) != 0 || address + length > dramBytes_ ||
        address / BANK_BYTES != (address + length - 1) / BANK_BYTES)
        return SND_ERR_DRAM_CORRUPT;
    auto writeHeader = [this](uint32_t block, uint32_t next, uint32_t prev, uint32_t bytes) {
        dramPoke32(block + NEXT, next);
        dramPoke32(block + PREV, prev);
        dramPoke32(block + SIZE, bytes);
    };

    if (dramHead == 0) {
        dramHead = address;
        writeHeader(address, 0, 0, length);
    } else {
        bool inserted = false;
        uint32_t walked = 0;
        for (uint32_t cur = dramHead; cur != 0 && !inserted; cur = dramPeek32(cur + NEXT)) {
            // More blocks than granules: the list runs in a circle (memory that aliases).
            if (++walked > MAX_BLOCKS) return SND_ERR_DRAM_CORRUPT;
            const uint32_t next = dramPeek32(cur + NEXT);
            const uint32_t prev = dramPeek32(cur + PREV);
            const uint32_t curEnd = cur + dramPeek32(cur + SIZE);
            // Given back twice, or overlapping free memory: refused before anything changes.
            if (address < curEnd && cur < address + length) return SND_ERR_DRAM_CORRUPT;
            if (address < cur) {
                if (prev != 0 && prev + dramPeek32(prev + SIZE) > address)
                    return SND_ERR_DRAM_CORRUPT;
                if (prev == 0)
                    dramHead = address;
                else
                    dramPoke32(prev + NEXT, address);
                writeHeader(address, cur, prev, length);
                dramPoke32(cur + PREV, address);
                inserted = true;
            } else if (next == 0) {
                dramPoke32(cur + NEXT, address);
                writeHeader(address, 0, cur, length);
                inserted = true;
            }
        }
        // Only a card whose memory doesn't read back what was written gets here.
        if (!inserted) return SND_ERR_DRAM_CORRUPT;
    }

    // Coalesce over the whole list; the gaps at the bank starts keep banks apart.
    uint32_t cur = dramHead;
    for (uint32_t walked = 0; cur != 0 && walked <= MAX_BLOCKS; ++walked) {
        const uint32_t next = dramPeek32(cur + NEXT);
        const uint32_t blockSize = dramPeek32(cur + SIZE);
        if (cur + blockSize != next) {
            cur = next;
            continue;
        }
        const uint32_t nextNext = dramPeek32(next + NEXT);
        dramPoke32(cur + SIZE, blockSize + dramPeek32(next + SIZE));
        dramPoke32(cur + NEXT, nextNext);
        if (nextNext == 0) break;
        dramPoke32(nextNext + PREV, cur); // and look at cur again: it may touch its new neighbour
    }
    return SND_OK;
}

void GusDevice::initDramHeap() {
    if (dramBase > BANK_BYTES) dramBase = 32;
    const uint32_t bytes = measureDram();
    dramBytes_ = bytes;
    dramHead = 0;
    // Too little memory for the space below dramBase, one granule and the top gap: no heap.
    if (bytes < 64 || bytes < dramBase + 2 * BANK_GAP) return;

    const uint32_t total = bytes - 32 - dramBase;
    dramPoke32(dramBase + NEXT, 0);
    dramPoke32(dramBase + PREV, 0);
    dramPoke32(dramBase + SIZE, total);
    dramHead = dramBase;
    if (total <= BANK_BYTES) return;

    // Split the one block at the banks, so that no block (and no sample) spans two of them.
    uint32_t whole = 0;
    dramAlloc(total, whole); // an exact fit: the list is empty again
    for (uint32_t bank = 3; bank >= 1; --bank) {
        const uint32_t start = bank * BANK_BYTES + BANK_GAP;
        if (bank > 1 && total <= bank * BANK_BYTES) continue;
        // A bank that the memory ends inside gives only its measured part.
        if (bytes <= start) continue;
        const uint32_t piece = std::min(BANK_BYTES - BANK_GAP, (bytes - start) & ~uint32_t(31));
        if (piece >= 32) dramFree(piece, start);
    }
    dramFree(BANK_BYTES - dramBase, dramBase);
}

bool GusDevice::holdsBlock(uint32_t address, uint32_t size) {
    if (size > LARGEST_REQUEST) return false;
    const uint32_t length = rounded(size);
    if (address < dramBase || (address & 31) != 0 || address + length > dramBytes_ ||
        address / BANK_BYTES != (address + length - 1) / BANK_BYTES)
        return false;
    bool apart = true;
    const bool ends = walkFreeList([&](uint32_t block, uint32_t blockSize, uint32_t) {
        apart = !(address < block + blockSize && block < address + length);
        return apart;
    });
    return ends && apart;
}

void GusDevice::restoreLoopOffsets(Sample& sample) {
    if (sample.cardAddress == 0) return;
    // Looped: loop start and end addresses; not looped: the sample's start and end.
    const uint32_t start = std::max(sample.loopStart, sample.cardAddress);
    const uint32_t end = std::max(sample.loopLength, start);
    sample.loopStart = start - sample.cardAddress;
    sample.loopLength = end - start;
    sample.cardAddress = 0;
}

SoundError GusDevice::uploadSample(Sample& sample) {
    if (initialized == 0) return SND_ERR_NO_CARD;
    if (sample.length > LARGEST_REQUEST) return SND_ERR_NO_DRAM; // the tail must not wrap
    uint32_t address = 0;
    if (SoundError result = dramAlloc(cardBytes(sample), address); result != SND_OK) return result;
    // Uploaded before (an earlier open, or a copy of an uploaded song): its loop is in card
    // addresses of that upload, and must be offsets again before it is placed anew.
    restoreLoopOffsets(sample);
    sample.cardAddress = address;
    // A sample whose data couldn't be copied (Sample::copyFrom) goes to the card as silence.
    for (uint32_t i = 0; i < sample.length; ++i)
        dramPoke(address + i, sample.data != nullptr ? sample.data[i] : 0);

    if (sample.loopStart > sample.length) {
        sample.loopStart = 0;
        sample.loopLength = 2;
        sample.flags &= uint8_t(~SAMPLE_LOOPED);
    }
    if (sample.loopLength > sample.length) sample.loopLength = sample.length;
    // A loop that still runs past the sample ends with it: nothing is written outside the block.
    if (sample.loopLength > sample.length - sample.loopStart)
        sample.loopLength = sample.length - sample.loopStart;

    if ((sample.flags & SAMPLE_LOOPED) != 0) {
        // An interpolating voice reads ahead of its position: past the loop end it finds the
        // loop's start again.
        // Each byte is read just before it is written, so a loop under 8 bytes repeats itself.
        const uint32_t loopBegin = address + sample.loopStart;
        const uint32_t loopEnd = loopBegin + sample.loopLength;
        if ((sample.flags & SAMPLE_BIDIRECTIONAL) != 0 && sample.loopLength >= 8) {
            // A loop that turns round at its end finds the frames before the end there again,
            // mirrored, one frame (1 or 2 bytes) at a time.
            const uint32_t frame = (sample.flags & SAMPLE_16BIT) != 0 ? 2 : 1;
            for (uint32_t k = 0; k < 8; k += frame)
                for (uint32_t b = 0; b < frame; ++b)
                    dramPoke(loopEnd + k + b, dramPeek(loopEnd - frame - k + b));
        } else {
            for (uint32_t k = 0; k < 8; ++k)
                dramPoke(loopEnd + k, dramPeek(loopBegin + k));
        }
        sample.loopStart = loopBegin;
        sample.loopLength = loopEnd;
    } else {
        // Where the voice stops past the data (setVoiceAddresses): it is heard there, silent.
        for (uint32_t k = 0; k < tailBytes(sample.flags); ++k)
            dramPoke(address + sample.length + k, 0);
        sample.loopStart = address;
        sample.loopLength = address + sample.length;
    }
    return SND_OK;
}

} // namespace gf1

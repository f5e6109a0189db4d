// Card memory on the card: the heap's free list in the card's DRAM, and sample upload.
#include "device/gus/CardPlan.h"
#include "device/gus/GusDevice.h"

#include <algorithm>

namespace gf1 {

uint32_t GusDevice::peek32(uint32_t address) {
    return dramPeek32(address);
}

void GusDevice::poke32(uint32_t address, uint32_t value) {
    dramPoke32(address, value);
}

SoundError GusDevice::dramAlloc(uint32_t size, uint32_t& address) {
    return heap.alloc(size, address);
}

SoundError GusDevice::dramFree(uint32_t size, uint32_t address) {
    return heap.free(size, address);
}

void GusDevice::initDramHeap() {
    heap.init(measureDram());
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
    return placeSample(sample, false);
}

SoundError GusDevice::placeSample(Sample& sample, bool acrossBanks) {
    if (initialized == 0) return SND_ERR_NO_CARD;
    if (sample.length > 0x1000000) return SND_ERR_NO_DRAM; // more than the card addresses
    uint32_t address = 0;
    const uint32_t bytes = sample.length + cardTailBytes(sample.flags);
    SoundError result = heap.alloc(bytes, address);
    if (result == SND_ERR_NO_DRAM && acrossBanks) result = heap.allocAcrossBanks(bytes, address);
    if (result != SND_OK) return result;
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
        for (uint32_t k = 0; k < cardTailBytes(sample.flags); ++k)
            dramPoke(address + sample.length + k, 0);
        sample.loopStart = address;
        sample.loopLength = address + sample.length;
    }
    return SND_OK;
}

} // namespace gf1

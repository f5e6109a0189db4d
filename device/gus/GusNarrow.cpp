// The GUS-era way out for a 16-bit sample the card cannot take: it goes up as 8-bit.
#include "device/gus/GusDevice.h"

#include <new>
#include <utility>

namespace gf1 {

// A 16-bit voice cannot leave its 256 KB bank, so a longer sample has no place, and a full card
// has none either; the high byte of each frame still plays the sample at half the memory. The
// sample changes only when its 8-bit form is on the card: otherwise the failure leaves it as it
// was, like any failed upload.
SoundError GusDevice::uploadNarrowed(Sample& sample) {
    if ((sample.flags & SAMPLE_16BIT) == 0) return SND_ERR_NO_DRAM;
    Sample narrow;
    narrow.cardAddress = sample.cardAddress;
    narrow.loopStart = sample.loopStart;
    narrow.loopLength = sample.loopLength;
    restoreLoopOffsets(narrow); // a sample uploaded before holds card addresses
    narrow.length = sample.length / 2;
    narrow.loopStart /= 2;
    narrow.loopLength /= 2;
    narrow.flags = uint8_t(sample.flags & ~SAMPLE_16BIT);
    if (sample.data != nullptr) {
        narrow.data = new (std::nothrow) uint8_t[narrow.length];
        if (narrow.data == nullptr) return SND_ERR_NO_DRAM;
        for (uint32_t i = 0; i < narrow.length; ++i)
            narrow.data[i] = sample.data[2 * i + 1]; // little-endian: the high byte is second
    }
    if (SoundError result = uploadSample(narrow); result != SND_OK) return result;
    std::swap(sample.data, narrow.data);
    sample.length = narrow.length;
    sample.cardAddress = narrow.cardAddress;
    sample.loopStart = narrow.loopStart;
    sample.loopLength = narrow.loopLength;
    sample.flags = narrow.flags;
    return SND_OK;
}

} // namespace gf1

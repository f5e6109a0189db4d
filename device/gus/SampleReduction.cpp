// Narrowing and rate halving of a sample's data, in host memory, before the upload.
#include "device/gus/SampleReduction.h"

#include <algorithm>
#include <new>
#include <utility>

namespace gf1 {

namespace {

// The new data in place of the old; none stays none (a sample whose data couldn't be copied
// still goes to the card, as silence).
void takeData(Sample& sample, uint8_t* data, uint32_t length) {
    std::swap(sample.data, data);
    delete[] data;
    sample.length = length;
}

} // namespace

SoundError narrowSample(Sample& sample) {
    if ((sample.flags & SAMPLE_16BIT) == 0) return SND_OK;
    const uint32_t frames = sample.length / 2;
    uint8_t* narrow = nullptr;
    if (sample.data != nullptr) {
        narrow = new (std::nothrow) uint8_t[std::max<uint32_t>(frames, 1)];
        if (narrow == nullptr) return SND_ERR_NO_MEMORY;
        for (uint32_t i = 0; i < frames; ++i)
            narrow[i] = sample.data[2 * i + 1]; // little-endian: the high byte is second
    }
    takeData(sample, narrow, frames);
    sample.loopStart /= 2;
    sample.loopLength /= 2;
    sample.flags &= uint8_t(~SAMPLE_16BIT);
    sample.narrowed = true;
    return SND_OK;
}

SoundError halveSampleRate(Sample& sample) {
    if (SoundError result = narrowSample(sample); result != SND_OK) return result;
    const uint32_t frames = sample.length;
    if (frames < 2) return SND_OK;
    const uint32_t halved = (frames + 1) / 2;
    uint8_t* data = nullptr;
    if (sample.data != nullptr) {
        data = new (std::nothrow) uint8_t[halved];
        if (data == nullptr) return SND_ERR_NO_MEMORY;
        // The mean of a pair is the plainest low pass before dropping half the rate; the last
        // frame of an odd count stands alone.
        for (uint32_t i = 0; i < frames; i += 2)
            data[i / 2] = uint8_t(
                (int8_t(sample.data[i]) + int8_t(sample.data[std::min(i + 1, frames - 1)])) >> 1);
    }
    // The loop by frames; a loop keeps at least one frame and ends within the data. One that
    // starts past the data stays past it: the upload drops it, as it would have.
    const bool pastTheData = sample.loopStart > frames;
    const bool loopHolds = (sample.flags & SAMPLE_LOOPED) != 0 && !pastTheData;
    const uint32_t loopBegin = std::min(sample.loopStart / 2, halved - 1);
    uint32_t loopEnd = loopBegin + 1;
    if (loopHolds)
        loopEnd = std::clamp(
            (sample.loopStart + std::min(sample.loopLength, frames - sample.loopStart)) / 2,
            loopBegin + 1, halved);
    takeData(sample, data, halved);
    sample.loopStart = pastTheData ? halved + 1 : loopBegin;
    sample.loopLength = loopHolds ? loopEnd - loopBegin : sample.loopLength / 2;
    ++sample.rateShift;
    return SND_OK;
}

} // namespace gf1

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
    const bool wide = (sample.flags & SAMPLE_16BIT) != 0;
    const uint32_t frameBytes = wide ? 2 : 1;
    const uint32_t frames = sample.length / frameBytes;
    if (frames < 2) return SND_OK;
    const uint32_t halved = (frames + 1) / 2;
    uint8_t* data = nullptr;
    if (sample.data != nullptr) {
        data = new (std::nothrow) uint8_t[halved * frameBytes];
        if (data == nullptr) return SND_ERR_NO_MEMORY;
        auto frame = [&](uint32_t i) {
            const uint8_t* at = sample.data + i * frameBytes;
            return wide ? int32_t(int16_t(uint16_t(at[0] | at[1] << 8))) : int32_t(int8_t(at[0]));
        };
        // The mean of a pair is the plainest low pass before dropping half the rate; the last
        // frame of an odd count stands alone.
        for (uint32_t j = 0; j < halved; ++j) {
            const uint32_t i = 2 * j;
            const int32_t mean = (frame(i) + frame(std::min(i + 1, frames - 1))) >> 1;
            if (wide) {
                data[2 * j] = uint8_t(mean);
                data[2 * j + 1] = uint8_t(mean >> 8);
            } else {
                data[j] = uint8_t(mean);
            }
        }
    }
    // The loop by frames; a loop keeps at least one frame and ends within the data. One that
    // starts past the data stays past it: the upload drops it, as it would have.
    const bool loopHolds = (sample.flags & SAMPLE_LOOPED) != 0 && sample.loopStart <= sample.length;
    const uint64_t loopEndFrame = (uint64_t(sample.loopStart) + sample.loopLength) / frameBytes;
    const uint32_t loopBegin = std::min(sample.loopStart / frameBytes / 2, halved - 1);
    const uint32_t loopEnd =
        uint32_t(std::clamp<uint64_t>(loopEndFrame / 2, loopBegin + 1, halved));
    const bool pastTheData = sample.loopStart > sample.length;
    takeData(sample, data, halved * frameBytes);
    if (loopHolds) {
        sample.loopStart = loopBegin * frameBytes;
        sample.loopLength = (loopEnd - loopBegin) * frameBytes;
    } else {
        sample.loopStart = pastTheData ? sample.length + 1 : loopBegin * frameBytes;
        sample.loopLength = sample.loopLength / frameBytes / 2 * frameBytes;
    }
    ++sample.rateShift;
    return SND_OK;
}

} // namespace gf1

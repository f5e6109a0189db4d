// Narrowing and rate halving of a sample's data, in host memory, before the upload.
#include "device/gus/SampleReduction.h"

#include <algorithm>

namespace gf1 {

void narrowSample(Sample& sample) {
    if ((sample.flags & SAMPLE_16BIT) == 0) return;
    const uint32_t frames = sample.length / 2;
    // In place, front to back (frame i's high byte lies at 2i + 1, never behind i): the song
    // that needs narrowing is the one short of memory, and a copy would hold both forms at
    // once, on top of the card's memory the upload has resident.
    if (sample.data != nullptr)
        for (uint32_t i = 0; i < frames; ++i)
            sample.data[i] = sample.data[2 * i + 1]; // little-endian: the high byte is second
    sample.length = frames;
    sample.loopStart /= 2;
    sample.loopLength /= 2;
    sample.flags &= uint8_t(~SAMPLE_16BIT);
    sample.narrowed = true;
}

void halveSampleRate(Sample& sample) {
    narrowSample(sample);
    const uint32_t frames = sample.length;
    if (frames < 2) return;
    const uint32_t halved = (frames + 1) / 2;
    // The mean of a pair is the plainest low pass before dropping half the rate; the last frame
    // of an odd count stands alone. In place, as the narrowing: pair i lands at i / 2, never
    // ahead of what is still to be read.
    if (uint8_t* data = sample.data; data != nullptr)
        for (uint32_t i = 0; i < frames; i += 2)
            data[i / 2] =
                uint8_t((int8_t(data[i]) + int8_t(data[std::min(i + 1, frames - 1)])) >> 1);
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
    sample.length = halved;
    sample.loopStart = pastTheData ? halved + 1 : loopBegin;
    sample.loopLength = loopHolds ? loopEnd - loopBegin : sample.loopLength / 2;
    ++sample.rateShift;
}

} // namespace gf1

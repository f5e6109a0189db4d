// One sample of a song: its data in system memory and, once uploaded, its place in card memory.
#pragma once

#include <cstdint>

namespace gf1 {

// The flag values are the GF1 voice-control bits, so they can start a voice as they are.
inline constexpr uint8_t SAMPLE_16BIT = 4;
inline constexpr uint8_t SAMPLE_LOOPED = 8;
// With SAMPLE_LOOPED: the card runs the loop forward and back (ping-pong) by itself.
inline constexpr uint8_t SAMPLE_BIDIRECTIONAL = 0x10;

// The values of a sample that copy as they are: a new one added here is copied with the rest.
struct SampleFields {
    uint32_t cardAddress = 0;
    uint32_t loopStart = 0;  // offset before upload, card address of the loop start after
    uint32_t loopLength = 0; // length before upload, card address of the voice's end after
    uint32_t length = 0;
    int32_t period = 0;
    int32_t finetuneBase = 0;
    uint32_t tag = 0;
    uint8_t volume = 0;
    uint8_t flags = 0;
    char name[23] = {}; // as the file holds it, NUL-terminated
    // The frequency in Hz at which the sample plays its middle C (C-4), for the formats whose
    // pitch is a frequency; 0 for MOD and DSM samples, whose pitch is an Amiga period.
    uint32_t c4Speed = 0;
    // How the card holds a sample of a song that did not fit as loaded (where the song allows
    // it, Song::samplesMayBeReduced): `narrowed`, a 16-bit sample as its high bytes; `rateShift`,
    // its rate halved that many times. Data, length and loop are then the reduced form's; the
    // pitch and the offsets the sequencer hands on stay the full rate's, and the driver scales
    // them (heldOffset, fullRateLength).
    bool narrowed = false;
    uint8_t rateShift = 0;
};

// A sample's data and its loop. Before upload the loop fields are offsets into the data; an
// upload (SoundDevice::uploadSample) makes them card addresses until the song is freed.
class Sample : public SampleFields {
public:
    Sample();
    Sample(const Sample& other);
    Sample& operator=(const Sample& other);
    virtual ~Sample();

    virtual uint32_t getTag() const { return tag; }

    // Frees the data and forgets the card placement; keeps length, period, finetune, tag, volume.
    void clear();
    void copyFrom(const Sample& other);
    // The loop's start and end (one past its last byte) as offsets into the data, in bytes,
    // whether or not the sample is on the card.
    uint32_t loopStartOffset() const;
    uint32_t loopEndOffset() const;

    // A byte offset at the full rate, as effects count it, in the data as held.
    uint32_t heldOffset(uint32_t offset) const {
        const uint32_t frameBytes = (flags & SAMPLE_16BIT) != 0 ? 2 : 1;
        return (offset >> rateShift) / frameBytes * frameBytes;
    }
    // The length in bytes at the full rate, as effects count it.
    uint64_t fullRateLength() const { return uint64_t(length) << rateShift; }

    uint8_t* data = nullptr;
};

} // namespace gf1

// One sample of a song: its data in system memory and, once uploaded, its place in card memory.
#pragma once

#include <cstdint>

namespace gf1 {

// The flag values are the GF1 voice-control bits, so they can start a voice as they are.
inline constexpr uint8_t SAMPLE_16BIT = 4;
inline constexpr uint8_t SAMPLE_LOOPED = 8;
// With SAMPLE_LOOPED: the card turns round at the loop ends (a ping-pong loop).
inline constexpr uint8_t SAMPLE_BIDIRECTIONAL = 0x10;

class Sample {
public:
    Sample();
    Sample(const Sample& other);
    Sample& operator=(const Sample& other);
    virtual ~Sample();

    virtual uint32_t getTag() const { return tag; }

    // Frees the data and forgets the card placement; keeps length, period, finetune, tag, volume.
    void clear();
    void copyFrom(const Sample& other);

    uint8_t* data = nullptr;
    uint32_t cardAddress = 0;
    uint32_t loopStart = 0;  // offset before upload, card address of the loop start after
    uint32_t loopLength = 0; // length before upload, card address of the voice's end after
    uint32_t length = 0;
    int32_t period = 0;
    int32_t finetuneBase = 0;
    uint32_t tag = 0;
    uint8_t volume = 0;
    uint8_t flags = 0;
};

} // namespace gf1

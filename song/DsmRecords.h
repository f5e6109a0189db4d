// The fixed records of a DSM file, byte for byte; 16-bit fields are little-endian and packed at
// odd offsets, so every field is kept as bytes.
#pragma once

#include "song/FileReader.h"

#include <cstddef>
#include <cstdint>

namespace gf1 {

// The first 64 bytes; the channel pans follow.
struct DsmHeader {
    char magic[3]; // "DSm"
    uint8_t unused1[42];
    uint8_t channelCount;
    uint8_t sampleCount;
    uint8_t songLength;
    uint8_t headerExtra;
    uint8_t masterVolume; // 0..100
    uint8_t unused2[14];
};
static_assert(sizeof(DsmHeader) == 64);
static_assert(offsetof(DsmHeader, channelCount) == 45 && offsetof(DsmHeader, masterVolume) == 49);

struct DsmSampleHeader {
    char name[22];
    uint8_t width; // 16: 16-bit data
    uint8_t length[2];
    uint8_t finetune;
    uint8_t volume;
    uint8_t loopStart[2];
    uint8_t loopLength[2];
    uint8_t unused;

    uint32_t lengthBytes() const { return littleEndian16(length); }
    uint32_t loopStartBytes() const { return littleEndian16(loopStart); }
    uint32_t loopLengthBytes() const { return littleEndian16(loopLength); }
};
static_assert(sizeof(DsmSampleHeader) == 32);
static_assert(offsetof(DsmSampleHeader, length) == 23 &&
              offsetof(DsmSampleHeader, loopLength) == 29);

} // namespace gf1

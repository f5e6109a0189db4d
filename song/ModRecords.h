// The fixed records at the start of a MOD file, byte for byte; words are big-endian.
#pragma once

#include "song/FileReader.h"

#include <cstddef>
#include <cstdint>

namespace gf1 {

struct ModSampleHeader {
    char name[22];
    uint8_t lengthWords[2];
    uint8_t finetune;
    uint8_t volume;
    uint8_t loopStartWords[2];
    uint8_t loopLengthWords[2];

    uint32_t lengthBytes() const { return uint32_t(bigEndian16(lengthWords)) * 2; }
    uint32_t loopStartBytes() const { return uint32_t(bigEndian16(loopStartWords)) * 2; }
    uint32_t loopLengthBytes() const { return uint32_t(bigEndian16(loopLengthWords)) * 2; }
};
static_assert(sizeof(ModSampleHeader) == 30);

inline constexpr int MOD_SAMPLE_COUNT = 31;

// Everything before the patterns.
struct ModHeader {
    char title[20];
    ModSampleHeader samples[MOD_SAMPLE_COUNT];
    uint8_t songLength;
    uint8_t restart; // not used
    uint8_t orders[128];
    uint8_t tag[4];
};
static_assert(sizeof(ModHeader) == 1084);
static_assert(offsetof(ModHeader, samples) == 20 && offsetof(ModHeader, songLength) == 950 &&
              offsetof(ModHeader, orders) == 952 && offsetof(ModHeader, tag) == 1080);

} // namespace gf1

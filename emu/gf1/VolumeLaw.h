// The GF1 volume law of register 0x09 (current volume) and the attenuation of register 0x0C
// (pan).
#pragma once

#include <array>
#include <cstdint>

namespace gf1 {

// Attenuation subtracted from the volume for pan positions 0..14; position 15 mutes the side.
inline constexpr std::array<int32_t, 15> PAN_ATTENUATION = {0,   32,  64,  96,  128, 144, 192, 224,
                                                            256, 336, 400, 480, 608, 736, 1024};
// Larger than any volume: the attenuated volume of a muted side is always below 0.
inline constexpr int32_t MUTED_ATTENUATION = 0x10000;

// The left side uses pan position p, the right side 15 - p.
inline int32_t attenuation(uint32_t sidePan) {
    return sidePan >= 15 ? MUTED_ATTENUATION : PAN_ATTENUATION[sidePan];
}

// gain(v) = (256 + m) * 2^e / 2^24 for the 12-bit v = e:m. That is the float 1.m * 2^(e - 16),
// whose bit pattern is linear in v. Every gain and its product with a 16-bit sample is exact
// in a float, so floor(sample * gain) is the chip's (sample * (256 + m)) >> 9 >> (15 - e).
inline float volumeGain(uint32_t volume) {
    // __builtin_bit_cast: not every standard library of the builds has std::bit_cast yet.
    return __builtin_bit_cast(float, 0x37800000u + (volume << 15));
}

// One side's multiply in integers: (sample * multiplier) >> shift. The chip's two shifts (>> 9,
// then >> (15 - exponent)) compose into one (both are floors).
struct SideVolume {
    bool audible = false; // a pan of 15 or an attenuated volume below 0 mutes the side
    int16_t multiplier = 0;
    int32_t shift = 0;
};

inline SideVolume sideVolume(uint32_t volume, uint32_t sidePan) {
    int32_t attenuated = int32_t(volume) - attenuation(sidePan);
    if (attenuated < 0) return {};
    return {true, int16_t(256 + (attenuated & 0xFF)), 24 - (attenuated >> 8)};
}

} // namespace gf1

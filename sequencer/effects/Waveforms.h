// The waves of vibrato and tremolo: amplitude 0..255 for an oscillator position.
#pragma once

#include <cstdint>

namespace gf1::effects {

// One half wave; the sign of the position gives the other half.
inline constexpr uint8_t sineTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                          224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                          212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
static_assert(sizeof(sineTable) == 32);

// waveform: the 4-bit value of E4 or E7, of which only the two low bits choose the wave.
// Bits 2..6 of the position index the half wave; the caller adds the amplitude for a position
// 0..127 and subtracts it for -128..-1.
constexpr int waveAmplitude(uint8_t waveform, int8_t position) {
    int i = (position >> 2) & 31;
    switch (waveform & 3) {
    case 0: return sineTable[i];
    case 1: return position >= 0 ? 8 * i : 255 - 8 * i; // ramp
    default: return 255; // square; value 3 has no wave of its own and plays the square too
    }
}

} // namespace gf1::effects

// The chip's interpolation between s[a] and s[a + 1] (the voice's position, registers 0x0A/0x0B),
// shared by the voice engine and its kernels.
#pragma once

#include <cstdint>

namespace gf1 {

// The 8-bit weight f: fraction bits 8..1 of a 20.9 position.
inline int32_t weightOf(uint32_t position) {
    return int32_t((position >> 1) & 0xFF);
}

// Each product truncated on its own. An 8-bit sample is byte << 8, so both products are exact
// and the sum simplifies.
inline int32_t mix8(int32_t first, int32_t second, int32_t weight) {
    return first * 256 + (second - first) * weight;
}
inline int32_t mix16(int32_t first, int32_t second, int32_t weight) {
    return ((first * (256 - weight)) >> 8) + ((second * weight) >> 8);
}

} // namespace gf1

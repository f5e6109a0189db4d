// The 4-byte cell of a pattern as the row decoder reads it.
#pragma once

#include <cstdint>

namespace gf1 {

struct PatternCell {
    uint8_t sample; // 1-based, 0 = none
    uint8_t note;   // 0 = none, else 2 * (column + 1)
    uint8_t effect;
    uint8_t param;
};
static_assert(sizeof(PatternCell) == 4);

inline constexpr int ROWS_PER_PATTERN = 64;
inline constexpr int MAX_CHANNELS = 32;
// The longest order list of the MOD family (MOD, DSM, 15-sample MOD) and of S3M songs as loaded.
inline constexpr int MAX_ORDERS = 128;
// Song::orders: room for every format's list, XM's 256 entries the longest.
inline constexpr int MAX_SONG_ORDERS = 256;

} // namespace gf1

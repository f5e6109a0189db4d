// IT2.14 and IT2.15 compressed sample data: blocks of a variable-width bit stream of deltas.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1 {

// Frames one block decodes to at most: 0x8000 bytes of output.
inline constexpr uint32_t IT_PACKED_BLOCK_FRAMES_8 = 0x8000;
inline constexpr uint32_t IT_PACKED_BLOCK_FRAMES_16 = 0x4000;

enum class ItUnpackResult {
    Ok,
    CutShort, // a block's length runs past the bytes given
    Broken,   // a block's bits end before its frames, or name a width that can't be
};

struct ItPackedFormat {
    bool sixteenBit = false;
    bool doubleDelta = false; // IT2.15: the deltas are integrated twice
};

inline uint32_t itPackedBlockFrames(bool sixteenBit) {
    return sixteenBit ? IT_PACKED_BLOCK_FRAMES_16 : IT_PACKED_BLOCK_FRAMES_8;
}

// Decodes `frames` frames of one channel from the blocks at the start of `data` into `out`
// (signed bytes, or signed 16-bit little-endian pairs). `used` is set to the bytes the blocks
// take, also when the result is not Ok (then as far as they were followed).
ItUnpackResult unpackItSample(const uint8_t* data, size_t size, uint32_t frames,
                              ItPackedFormat format, uint8_t* out, size_t& used);

// Whether a block of `bytes` bytes can hold `frames` frames: every frame takes one bit at least.
// A loader that checks this before it allocates bounds the output by the input, at most 16
// bytes out for each byte in.
inline bool itPackedBlockCanHold(size_t bytes, uint32_t frames) {
    return bytes * 8 >= frames;
}

} // namespace gf1

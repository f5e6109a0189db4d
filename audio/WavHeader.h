// The headers of a 16-bit stereo PCM WAV: the canonical 44 bytes (RIFF, fmt, data), and the one
// that keeps room for RF64 (RIFF, a JUNK chunk the size of a ds64 chunk, fmt, data), which
// becomes RF64 only once the file passes what 32-bit sizes count, as EBU Tech 3306 has it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gf1 {

constexpr uint64_t WAV_HEADER_BYTES = 44;
constexpr uint64_t WAV_FRAME_BYTES = 4;
// With the room for RF64: a JUNK chunk of 8 + 28 bytes, where ds64 goes.
constexpr uint64_t WAV_RF64_HEADER_BYTES = WAV_HEADER_BYTES + 36;
// The most frames whose sizes the RIFF and data counts of a header of `headerBytes` can state.
constexpr uint64_t wavMaxFrames(uint64_t headerBytes) {
    return (0xFFFFFFFFull - (headerBytes - 8)) / WAV_FRAME_BYTES;
}
constexpr uint64_t WAV_MAX_FRAMES = wavMaxFrames(WAV_HEADER_BYTES);

std::array<uint8_t, WAV_HEADER_BYTES> wavHeader(uint32_t rateHz, uint64_t frames);

// The header with room for RF64 for `frames`: a plain RIFF WAV with a JUNK chunk up to
// `plainFrames` (wavMaxFrames of its size), RF64 with its ds64 chunk past it.
std::array<uint8_t, WAV_RF64_HEADER_BYTES>
wavHeaderWithRoomForRf64(uint32_t rateHz, uint64_t frames,
                         uint64_t plainFrames = wavMaxFrames(WAV_RF64_HEADER_BYTES));

} // namespace gf1

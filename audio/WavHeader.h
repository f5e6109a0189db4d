// The canonical 44-byte header of a 16-bit stereo PCM WAV: RIFF, fmt, data.
#pragma once

#include <array>
#include <cstdint>

namespace gf1 {

constexpr uint64_t WAV_HEADER_BYTES = 44;
constexpr uint64_t WAV_FRAME_BYTES = 4;
// The most frames whose sizes the RIFF and data counts can state.
constexpr uint64_t WAV_MAX_FRAMES = (0xFFFFFFFFull - (WAV_HEADER_BYTES - 8)) / WAV_FRAME_BYTES;

std::array<uint8_t, WAV_HEADER_BYTES> wavHeader(uint32_t rateHz, uint64_t frames);

} // namespace gf1

// Result codes of every fallible library operation, and their messages.
#pragma once

#include <cstdint>

namespace gf1 {

using SoundError = int32_t;

inline constexpr SoundError SND_OK = 0;
inline constexpr SoundError SND_ERR_NO_MEMORY = 1;
inline constexpr SoundError SND_ERR_NO_CARD = 2;
inline constexpr SoundError SND_ERR_NO_FREE_VOICE = 3;
inline constexpr SoundError SND_ERR_NO_DRAM = 4;
inline constexpr SoundError SND_ERR_DRAM_CORRUPT = 5;
inline constexpr SoundError SND_ERR_TOO_MANY_VOICES = 6;
inline constexpr SoundError SND_ERR_NO_ENV = 7;
inline constexpr SoundError SND_ERR_FILE_NOT_FOUND = 8;
inline constexpr SoundError SND_ERR_SEEK = 9;
inline constexpr SoundError SND_ERR_READ = 10;
inline constexpr SoundError SND_ERR_UNKNOWN_FORMAT = 11;
inline constexpr SoundError SND_ERR_NOT_WAV = 12;
inline constexpr SoundError SND_ERR_NOT_MONO_WAV = 13;

// The fixed message of a code; "Unknown error" for anything outside 1..13.
const char* errorMessage(SoundError code);

} // namespace gf1

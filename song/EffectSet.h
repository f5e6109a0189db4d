// Song::effectSet: which effect table and row decoder the sequencer plays a song with. Each
// format has its own (song/SongFormat.h lists them), so the number also tells which format a
// loaded song is: a song with EFFECT_SET_S3M is an S3mSong, one with EFFECT_SET_XM an XmSong, one
// with EFFECT_SET_IT an ItSong.
#pragma once

#include <cstdint>

namespace gf1 {

inline constexpr int32_t EFFECT_SET_MOD = 0;
inline constexpr int32_t EFFECT_SET_DSM = 1;
inline constexpr int32_t EFFECT_SET_SOUNDTRACKER = 2; // the MOD effects, F sets the speed only
inline constexpr int32_t EFFECT_SET_S3M = 3;
inline constexpr int32_t EFFECT_SET_XM = 4; // played with the XmSong's own patterns and instruments
inline constexpr int32_t EFFECT_SET_IT = 5; // played with the ItSong's own patterns and instruments

} // namespace gf1

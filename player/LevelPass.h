// The master volume a song starts at: the one at which its loudest moment fits the card's
// output, found by playing it beforehand on a second software card that only meters its mix.
#pragma once

#include "emu/Machine.h"
#include "song/Song.h"

#include <cstdint>
#include <optional>

namespace gf1 {

inline constexpr int FULL_MASTER_VOLUME = 255;

struct LevelFinding {
    int masterVolume;   // the start volume that keeps the loudest sum within 16 bits
    int32_t peakAtFull; // the widest mix sum at master volume 255 (32 767 and up: at the clamp)
};

// The largest master volume whose loudest sum, foreseen from the one at 255 through the
// driver's volume table and the card's volume law, stays a little below full scale.
int masterVolumeFor(int32_t peakAtFull);

// Plays `seconds` of the song at master volume 255 on a card of `config` with no file and no
// rate conversion, and finds the volume for it. None when that card does not take the song
// (the real run then reports why). The song must not be playing; it is left as it was.
// `poolVoices`: the device's songVoiceLimit, as the real run has it.
std::optional<LevelFinding> findLevel(Song& song, const CardConfig& config, int extraVoices,
                                      double seconds, int poolVoices = 0);

} // namespace gf1

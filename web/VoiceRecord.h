// The card's voices as the page's voice view shows them: the chip's registers, with each voice's
// addresses turned into the song's sample and frames within it.
#pragma once

#include "emu/gf1/Gf1Chip.h"
#include "song/Song.h"

#include <cstdint>

namespace gf1 {

// Fills the gf1_voices record (web/WebPlayer.h) for `frame`; returns the active voices.
int voiceRecord(const Gf1Chip& chip, const Song& song, uint64_t frame, int32_t* out);

// The song's sample (0-based) whose card memory holds `address`, a voice address in the card's
// form (20.9, 16-bit data by its word address); -1 for none.
int sampleAt(const Song& song, uint32_t address, bool data16);

} // namespace gf1

// What a song that loaded must hold before the sequencer and the device may read it.
#pragma once

#include "song/Song.h"

#include <string>

namespace gf1 {

// The first broken promise of a song whose load returned SND_OK, or "" when it keeps them all.
// `effectSet` is the one the loader gives its songs (EFFECT_SET_MOD, _DSM, _S3M, _SOUNDTRACKER).
std::string findModelFault(const Song& song, int32_t effectSet);

// The first difference between a song and its copy (fields, sample data, pattern bytes), or "".
std::string findCopyFault(const Song& original, const Song& copy);

// What is wrong with the cause a failed load of a `size`-byte file gives, or "": a short read
// names the part and ends at the file's end, a refusal says why.
std::string findFailureFault(const Song& song, SoundError result, uint64_t size);

} // namespace gf1

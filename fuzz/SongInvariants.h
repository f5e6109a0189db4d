// What a song that loaded must hold before the sequencer and the device may read it.
#pragma once

#include "song/Song.h"

#include <string>

namespace gf1 {

enum class SongFormat { Mod, Dsm, S3m, Stk };

// The first broken promise of a song whose load returned SND_OK, or "" when it keeps them all.
std::string findModelFault(const Song& song, SongFormat format);

// The first difference between a song and its copy (fields, sample data, pattern bytes), or "".
std::string findCopyFault(const Song& original, const Song& copy);

} // namespace gf1

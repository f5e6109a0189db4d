// --rows: the song's flow as the sequencer alone reads it, one line per row.
#pragma once

#include "song/Song.h"

#include <cstdint>
#include <cstdio>

namespace gf1 {

// Prints "TICK POSITION PATTERN ROW SPEED TEMPO" per row, then "end TICK SECONDS".
void printRowListing(Song& song, int64_t maxTicks, std::FILE* out);

} // namespace gf1

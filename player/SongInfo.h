// A readable summary of a loaded module, for --info.
#pragma once

#include "song/Song.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace gf1 {

// One block headed by the file's name: the title and format every song has, the format's own
// facts, the duration, then its samples or instruments. The duration is found by following the
// song to its end on the sequencer, so the song must not be playing. A song whose samples do
// not fit a card of cardMemoryKb as they are says what the card holds instead.
void printSongInfo(Song& song, const std::string& fileName, uint32_t cardMemoryKb, std::FILE* out);

// "mm:ss.mmm"; minutes go past 59 rather than wrap.
std::string clockTime(double seconds);

} // namespace gf1

// A readable summary of a loaded module, for --info.
#pragma once

#include "player/SongKind.h"

#include <cstdio>
#include <string>

namespace gf1 {

// One block headed by the file's name. The duration is found by following the song to its end
// on the sequencer, so the song must not be playing.
void printSongInfo(Song& song, SongKind kind, const std::string& fileName, std::FILE* out);

// "mm:ss.mmm"; minutes go past 59 rather than wrap.
std::string clockTime(double seconds);

// A name field of a module as printable text: up to its first NUL, other unprintable bytes as
// '.', trailing blanks dropped.
std::string printableName(const char* bytes, size_t size);

} // namespace gf1

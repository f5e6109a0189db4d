// A readable summary of a loaded module, for --info.
#pragma once

#include "player/SongKind.h"

#include <cstdio>
#include <string>

namespace gf1 {

void printSongInfo(const Song& song, SongKind kind, const std::string& fileName, std::FILE* out);

} // namespace gf1

// Choosing the song kind by the last three characters of the file name.
#pragma once

#include "song/Song.h"

#include <memory>
#include <string>

namespace gf1 {

enum class SongKind { None, Mod, Dsm, Xm };

// ASCII case folding only; no dot is looked for, so "tunemod" is a MOD (an XM's three
// characters are ".xm").
SongKind songKindFor(const std::string& fileName);

// The song for the name, its file opened; none when no kind matches or memory is short.
std::unique_ptr<Song> createSong(const std::string& fileName);

} // namespace gf1

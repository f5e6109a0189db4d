// Choosing the song kind by the last three characters of the file name.
#pragma once

#include "song/Song.h"

#include <memory>
#include <string>

namespace gf1 {

enum class SongKind { None, Mod, Dsm };

// ASCII case folding only; no dot is looked for, so "tunemod" is a MOD.
SongKind songKindFor(const std::string& fileName);

// A file whose name chooses no kind is known by its content: the DSM mark "DSm" at byte 0, or a
// MOD tag at byte 1080. None when neither is there or the file can't be read.
SongKind songKindByContent(const std::string& fileName);

// The name's kind, else the content's.
SongKind songKindForFile(const std::string& fileName);

// The song for the name, its file opened; none when no kind matches or memory is short.
std::unique_ptr<Song> createSong(const std::string& fileName);
// The song of the given kind; none for SongKind::None or when memory is short.
std::unique_ptr<Song> createSong(const std::string& fileName, SongKind kind);

} // namespace gf1

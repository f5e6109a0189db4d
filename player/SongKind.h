// Choosing the song kind by the last three characters of the file name.
#pragma once

#include "song/Song.h"

#include <memory>
#include <string>

namespace gf1 {

enum class SongKind { None, Mod, Dsm, S3m, Stk, Xm, It };

// ASCII case folding only; no dot is looked for, so "tunemod" is a MOD (an XM's three
// characters are ".xm").
SongKind songKindFor(const std::string& fileName);

// A file whose name chooses no kind is known by its content: the DSM mark "DSm" at byte 0, a
// MOD tag at byte 1080, an S3M, XM or IT by its signature, a 15-sample MOD by its layout. None when
// none is there or the file can't be read.
SongKind songKindByContent(const std::string& fileName);

// The kind by the name, then by the file's content where the name says nothing or says MOD of
// a file without a MOD tag.
SongKind songKindOf(const std::string& fileName);

// The song for the name, its file opened; none when no kind matches or memory is short.
std::unique_ptr<Song> createSong(const std::string& fileName);
// The song of the given kind; none for SongKind::None or when memory is short.
std::unique_ptr<Song> createSong(const std::string& fileName, SongKind kind);

} // namespace gf1

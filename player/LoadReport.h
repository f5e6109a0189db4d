// Loading a module named on the command line, and saying precisely why one would not load:
// the table's message on standard output, "gf1play: FILE: CAUSE" on standard error.
#pragma once

#include "song/LoadFailure.h"
#include "song/Song.h"
#include "song/SongFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gf1 {

// What the file system says about a path before anything is read from it.
struct FileFacts {
    int statError = 0; // errno of stat; 0 when the path exists
    bool directory = false;
    int64_t bytes = -1;
};

FileFacts factsAbout(const std::string& path);

// The cause after "gf1play: FILE: ". format none: no format could be chosen at all.
std::string loadCause(const FileFacts& facts, const SongFormat* format, SoundError code,
                      const LoadFailure& failure);

// The table's code to show: the loader's, except that a file which exists is never reported as
// not found (it could not be opened or read, so "Error reading file").
SoundError shownCode(const FileFacts& facts, SoundError code);

struct LoadedSong {
    std::unique_ptr<Song> song; // none after the failure was printed
    const SongFormat* format = nullptr;
};

// Chooses the format (name, else content), loads, and prints why when it fails. A file of no
// format prints nothing on standard output, as a name of no format always did.
LoadedSong loadSong(const std::string& file);

} // namespace gf1

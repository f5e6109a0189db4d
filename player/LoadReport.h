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
    std::unique_ptr<Song> song; // none when the load failed
    const SongFormat* format = nullptr;
    // After a failure: the table's code to show, SND_OK where none is shown (a file of no
    // format, as a name of no format always was), and the cause after "gf1play: FILE: ".
    SoundError shownError = SND_OK;
    std::string cause;
};

// Chooses the format (name, else content) and loads, printing nothing: a failure is described
// in the result, for whichever front end shows it.
LoadedSong readSong(const std::string& file);

// readSong, and when it fails the table's message on standard output and the cause on
// standard error.
LoadedSong loadSong(const std::string& file);

} // namespace gf1

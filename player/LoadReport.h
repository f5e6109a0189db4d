// Loading a module named on the command line, and saying precisely why one would not load:
// the table's message on standard output, "gf1play: FILE: CAUSE" on standard error.
#pragma once

#include "song/LoadFailure.h"
#include "song/Song.h"
#include "song/SongFormat.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gf1 {

// What the file system says about a path before anything is read from it.
struct FileFacts {
    int statError = 0; // errno of stat; 0 when the path exists
    bool directory = false;
    bool regular = false; // a plain file, which can be read again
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

// Reads the file once, chooses the format by its name and content (formatOf) and loads,
// printing nothing: a failure is described in the result, for whichever front end shows it.
LoadedSong readSong(const std::string& file);
// The same for a module's bytes in memory under a file name (a browser's file); the bytes are
// copied, the caller keeps its own.
LoadedSong readSong(const std::string& fileName, const uint8_t* bytes, size_t size);

// readSong, and when it fails the table's message on standard output and the cause on
// standard error.
LoadedSong loadSong(const std::string& file);

// loadSong for a list of files that may name one again (the previous file, one FIFO twice): the
// bytes of a file that can be read only once (a pipe, a FIFO) are kept, and that file loads from
// them the next time instead of waiting on the FIFO or finding the pipe empty.
class FileLoader {
public:
    LoadedSong load(const std::string& file);

private:
    std::map<std::string, std::vector<uint8_t>> onceRead_;
};

} // namespace gf1

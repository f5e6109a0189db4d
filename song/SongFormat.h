// The formats the library reads, one row each: what a user calls it, how a file is recognised,
// what loads it and which effect set plays it. Everything that names formats reads these rows.
#pragma once

#include "song/Song.h"
#include "song/SongInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace gf1 {

struct SongFormat {
    // As a summary shows it; the part before " (" is what lists of formats say.
    const char* name;
    // The last three characters of a file name that choose the format, lower case (ASCII case
    // is folded and no dot is looked for, so "TUNEMOD" is a MOD).
    const char* ending;
    // Whether this format's content overrules an ending whose own format's probe does not take
    // the file. DSM's mark of three bytes is too weak for that (a MOD title may start with it).
    bool contentOverrulesEnding;
    // Whether the first `bytes` of a file (fewer when the file is shorter) hold this format.
    bool (*probe)(const uint8_t* bytes, size_t size);
    size_t probeBytes;
    // What the probe looks for, said as missing, for the cause of a refused file.
    const char* missing;
    // The song of this format that loads from the input; none when memory is short.
    Song* (*create)(std::unique_ptr<SongInput> input);
    // The Song::effectSet its loader sets (song/EffectSet.h): the sequencer's key to the rules.
    int32_t effectSet;
};

// Every row, in the order the content probes are tried.
std::span<const SongFormat> songFormats();

// The row whose ending the name has; none when no ending matches.
const SongFormat* formatForName(std::string_view fileName);
// The first row whose probe takes the bytes; none when no probe does.
const SongFormat* formatForContent(const uint8_t* bytes, size_t size);
// formatForContent of the file's first bytes; none also when the file can't be read.
const SongFormat* formatByContent(const std::string& fileName);
// The row for a file of that name holding those bytes (its first bytes will do): the name's
// ending where that row's probe takes the content, else the content's row where one takes it
// and may overrule the ending, else the ending's row (whose loader then says what is wrong).
const SongFormat* formatOf(std::string_view fileName, const uint8_t* bytes, size_t size);
// formatOf the named file and its first bytes.
const SongFormat* formatOf(const std::string& fileName);
// The row a loaded song came from, by its effect set; none for a song no row loads.
const SongFormat* formatOf(const Song& song);

// The part of a row's name that lists of formats say ("MOD" for every MOD).
std::string_view familyName(const SongFormat& format);

// The song for the file by formatOf; none when no format matches or memory is short. The file is
// opened twice (for its first bytes, then by the loader): a pipe loads through readModuleFile
// and loadSong below.
std::unique_ptr<Song> createSong(const std::string& fileName);
std::unique_ptr<Song> createSong(const std::string& fileName, const SongFormat& format);

// What loading a module from its bytes gave.
struct SongLoad {
    // The song; after a failed load it stays, for its loadFailure(). None when no row knows the
    // bytes, or memory was short.
    std::unique_ptr<Song> song;
    const SongFormat* format = nullptr; // none when no row knows the bytes
    SoundError result = SND_ERR_UNKNOWN_FORMAT;
    // What the bytes are where they are of a module format gf1play does not play ("a
    // MultiTracker module (MTM)"), and no row's probe takes them; nothing is loaded then.
    const char* unplayed = nullptr;
};

// The way in for a module already in memory (a browser's file, a download): the format is
// chosen as formatOf does for a file of that name, then the song is created and loaded. The
// name is only looked at for its ending. The bytes are copied; the caller may free them when
// this returns.
SongLoad loadSongFromBytes(std::string_view fileName, const uint8_t* bytes, size_t size);
// The same for bytes that readModuleFile read, which the song takes over rather than copies.
SongLoad loadSong(std::string_view fileName, ModuleBytes bytes);

} // namespace gf1

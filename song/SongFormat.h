// The formats the library reads, one row each: what a user calls it, how a file is recognised,
// what loads it and which effect set plays it. Everything that names formats reads these rows.
#pragma once

#include "song/Song.h"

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
    // Whether the ending alone decides. A ".mod" also names 15-sample MODs and renamed files,
    // so one without a MOD tag is looked at again by its content.
    bool endingDecides;
    // Whether this format's content overrules an ending that does not decide. DSM's mark of three
    // bytes is too weak to overrule a ".mod" (a MOD title may start with it).
    bool contentOverrulesEnding;
    // Whether the first `bytes` of a file (fewer when the file is shorter) hold this format.
    bool (*probe)(const uint8_t* bytes, size_t size);
    size_t probeBytes;
    // What the probe looks for, said as missing, for the cause of a refused file.
    const char* missing;
    // The song of this format for the file, its file opened; none when memory is short.
    Song* (*create)(const char* fileName);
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
// The row for a file: its name's ending, and its content where the ending says nothing or does
// not decide alone.
const SongFormat* formatOf(const std::string& fileName);
// The row a loaded song came from, by its effect set; none for a song no row loads.
const SongFormat* formatOf(const Song& song);

// The part of a row's name that lists of formats say ("MOD" for every MOD).
std::string_view familyName(const SongFormat& format);

// The song for the file by formatOf; none when no format matches or memory is short.
std::unique_ptr<Song> createSong(const std::string& fileName);
std::unique_ptr<Song> createSong(const std::string& fileName, const SongFormat& format);

} // namespace gf1

// The 15-sample MOD of the Soundtrackers: no format tag, 4 channels, found by its content.
#pragma once

#include "song/Song.h"

#include <cstddef>

namespace gf1 {

class StkSong : public Song {
public:
    using Song::Song;
    SoundError load() override;

    // Whether the bytes (the whole file) hold a 15-sample MOD: text where the names are, counts
    // and orders in range, whole patterns of Soundtracker cells. Refuses 31-sample MODs.
    static bool looksLike(const uint8_t* bytes, size_t size);

    static constexpr int SAMPLES = 15;
    static constexpr size_t SONG_LENGTH_OFFSET = 470;
    static constexpr size_t ORDERS_OFFSET = 472;
    static constexpr size_t PATTERNS_OFFSET = 600;
    // Enough of a file for looksLike: the most patterns a Soundtracker holds.
    static constexpr size_t PROBE_BYTES = PATTERNS_OFFSET + 64 * 1024;
};

} // namespace gf1

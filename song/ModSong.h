// The 31-sample MOD module, its format tag after the order list.
#pragma once

#include "song/Song.h"

#include <cstddef>

namespace gf1 {

struct ModHeader;

class ModSong : public Song {
public:
    using Song::Song;
    SoundError load() override;

    // The note code of a period: the column of row 0 of the period table at or above its pitch.
    static uint8_t periodToNote(int period);
    // Channels for a format tag, or 0 when the tag is not a MOD tag (or names an unusable count).
    static int channelsForTag(const uint8_t tag[4]);
    // Whether a file's first bytes hold a MOD tag at its place.
    static bool looksLike(const uint8_t* bytes, size_t size);
    static constexpr size_t TAG_OFFSET = 1080;

    void writeFacts(std::FILE* out) const override;

    char tag[5] = {}; // the format tag as the file holds it

private:
    // Both read from the one record before the patterns, of which `got` bytes arrived.
    SoundError readSampleHeaders(ModHeader& header, size_t& got);
    SoundError readOrderList(const ModHeader& header, size_t got);
    SoundError readPatterns();
};

} // namespace gf1

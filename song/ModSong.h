// The 31-sample MOD module, its format tag after the order list.
#pragma once

#include "song/Song.h"

namespace gf1 {

class ModSong : public Song {
public:
    using Song::Song;
    SoundError load() override;

    // The note code of a period: the column of row 0 of the period table at or above its pitch.
    static uint8_t periodToNote(int period);
    // Channels for a format tag, or 0 when the tag is not a MOD tag (or names an unusable count).
    static int channelsForTag(const uint8_t tag[4]);

private:
    SoundError readSampleHeaders();
    SoundError readOrderList();
    SoundError readPatterns();
};

} // namespace gf1

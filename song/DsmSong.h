// The DSM module: patterns already in cell form, its own channel count, pans and master volume.
#pragma once

#include "song/Song.h"

namespace gf1 {

class DsmSong : public Song {
public:
    using Song::Song;
    DsmSong(const DsmSong& other) : Song(other) {}
    DsmSong& operator=(const DsmSong& other) {
        Song::operator=(other); // the header byte stays with the file it came from
        return *this;
    }
    SoundError load() override;
    // Whether a file's first bytes start with the DSM mark.
    static bool looksLike(const uint8_t* bytes, size_t size);

    uint8_t headerExtra = 0;

private:
    SoundError readSampleHeaders();
    SoundError loadBody();
};

} // namespace gf1

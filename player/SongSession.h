// A song on the device for one run: prepared on the card, started, and then stopped and freed on
// every path that prepared it.
#pragma once

#include "device/SoundDevice.h"
#include "song/Song.h"

namespace gf1 {

class SongSession {
public:
    // prepareSong(song, extraVoices); result() says how it went.
    SongSession(SoundDevice& device, Song& song, int32_t extraVoices)
        : device_(device), song_(song), result_(device.prepareSong(song, extraVoices)) {}
    // stopSong once started, freeSong once prepared. A failed prepare frees nothing here: the
    // device's next prepare or its shutdown clears the card.
    ~SongSession() { end(); }
    SongSession(const SongSession&) = delete;
    SongSession& operator=(const SongSession&) = delete;

    SoundError result() const { return result_; }
    void start() {
        if (result_ != SND_OK) return;
        device_.startSong(song_);
        started_ = true;
    }
    // What the destructor does, now; after a failed prepare, also what went up is freed, so that
    // the song's samples read as loaded again for another run.
    void end() {
        if (ended_) return;
        ended_ = true;
        if (started_) device_.stopSong(song_);
        if (result_ == SND_OK) device_.freeSong(song_);
    }
    void endAfterFailure() {
        if (ended_) return;
        ended_ = true;
        device_.freeSong(song_);
    }

private:
    SoundDevice& device_;
    Song& song_;
    SoundError result_;
    bool started_ = false;
    bool ended_ = false;
};

} // namespace gf1

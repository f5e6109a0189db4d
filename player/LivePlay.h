// Live play: the card's frames to the system's sound output while the key loop runs.
#pragma once

#include "device/SoundDevice.h"
#include "emu/Machine.h"
#include "player/PlaybackControl.h"
#include "song/Song.h"

#include <string>

namespace gf1 {

struct LiveOptions {
    int extraVoices = 0;
    int poolVoices = 0;        // at most this many voices for a song's pool (0: as it asks)
    int volume = -1;           // the master volume to start at; -1: found by a level pass
    double seconds = 0;        // how much to play; 0: to the song's end
    bool loop = false;         // play on past the song's end (not past `seconds`) until a key
    double levelSeconds = 600; // how far into the song the level pass looks
};

struct LiveResult {
    int status = 0; // 0, or 1 after printing a failure
    PlaybackEnd end = PlaybackEnd::Quit;
};

LiveResult playLive(SoundDevice& device, Machine& machine, Song& song, const std::string& fileName,
                    const LiveOptions& options);

} // namespace gf1

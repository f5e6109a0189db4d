// --render: the song through the same device, card and timer as live play, into a file.
#pragma once

#include "device/SoundDevice.h"
#include "emu/Machine.h"
#include "song/Song.h"

#include <string>

namespace gf1 {

struct RenderOptions {
    std::string outPath; // .wav or .flac
    double seconds = 0;  // 0: to the song's end, at most maxSeconds
    double maxSeconds = 1800;
    int rateHz = 0; // 0: the card's own rate
    int extraVoices = 0;
    bool progress = false; // a bar on standard error
};

// Returns the exit status: 0, or 1 after printing what failed.
int renderSong(SoundDevice& device, Machine& machine, Song& song, const RenderOptions& options);

} // namespace gf1

// --render: the song through the same device, card and timer as live play, into a file.
#pragma once

#include "device/SoundDevice.h"
#include "emu/Machine.h"
#include "player/OutputLevel.h"
#include "song/Song.h"

#include <string>

namespace gf1 {

// The output path that means standard output (a WAV).
inline constexpr const char* RENDER_TO_STDOUT = "-";

struct RenderOptions {
    std::string outPath; // .wav or .flac, or RENDER_TO_STDOUT
    double seconds = 0;  // 0: to the song's end, at most maxSeconds
    double maxSeconds = 1800;
    int rateHz = 0; // 0: the card's own rate
    int extraVoices = 0;
    int poolVoices = 0;           // at most this many voices for a song's pool (0: as it asks)
    int volume = -1;              // the master volume to start at; -1: found by a level pass
    bool progress = false;        // a bar on standard error
    OutputLevel* level = nullptr; // also left here, when given
};

// Returns the exit status: 0, 1 after printing what failed, or 128 + the signal that stopped it
// (the file then holds what was rendered up to it, with a header that says so).
int renderSong(SoundDevice& device, Machine& machine, Song& song, const RenderOptions& options);

} // namespace gf1

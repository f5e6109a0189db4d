// --render: the song through the same device, card and timer as live play, into a file.
#pragma once

#include "device/SoundDevice.h"
#include "emu/Machine.h"
#include "player/CardRun.h"
#include "player/OutputLevel.h"
#include "song/Song.h"

#include <string>

namespace gf1 {

// The output path that means standard output (a WAV).
inline constexpr const char* RENDER_TO_STDOUT = "-";

struct RenderOptions {
    std::string outPath; // .wav or .flac, or RENDER_TO_STDOUT
    double seconds = 0;  // at most this much; 0: to the song's end, at most maxSeconds
    double maxSeconds = LONGEST_RUN_SECONDS;
    bool loop = false; // on past the song's end, to `seconds` (or maxSeconds)
    int rateHz = 0;    // 0: the card's own rate
    int extraVoices = 0;
    int poolVoices = 0; // at most this many voices for a song's pool (0: as it asks)
    int volume = -1;    // the master volume to start at; -1: found by a level pass
    // Whether the render may be the pass that checks the level's first guess (made again at
    // the passes' choice where that differs); false: the level is found first, and the song is
    // rendered once, on the device given (a port trace then holds the render the file holds).
    bool renderChecksLevel = true;
    bool progress = false;  // a bar on standard error
    std::string resultName; // the file the result line names (in a folder render); empty: none
    OutputLevel* level = nullptr; // what the file holds, also left here when given
    bool* outputFailed = nullptr; // set when the file could not be written, when given
};

// Returns the exit status: 0, 1 after printing what failed, or 128 + the signal that stopped it
// (the file then holds what was rendered up to it, with a header that says so, or there is no
// file and the message says so).
int renderSong(SoundDevice& device, Machine& machine, Song& song, const RenderOptions& options);

// "; 38,587 Hz: the card's rate at 16 voices; --rate 44100 converts" for a file at the card's
// own rate below 44.1 kHz; empty otherwise.
std::string cardRateNote(uint32_t fileRateHz, uint32_t voices);

} // namespace gf1

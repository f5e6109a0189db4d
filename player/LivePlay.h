// Live play: the card's frames to the system's sound output while the key loop runs.
#pragma once

#include "device/SoundDevice.h"
#include "emu/Machine.h"
#include "platform/TerminalConsole.h"
#include "player/PlaybackControl.h"
#include "song/Song.h"

#include <string>

namespace gf1 {

struct LiveOptions {
    int extraVoices = 0;
    int volume = -1;           // the song's own level; -1: found by a level pass
    int volumeOffset = 0;      // what + and - moved the volume by in the files before
    double seconds = 0;        // at most this much card time; 0: no limit
    bool loop = false;         // play on past the song's end (not past `seconds`) until a key
    double levelSeconds = 600; // how far into the song the level pass looks
    std::string listPlace;     // "3/30" in a run of several files; empty for one file
    bool* hintShown = nullptr; // the run's record of the volume hint (PlaybackHooks)
};

struct LiveResult {
    int status = 0; // 0, or 1 after printing a failure
    PlaybackEnd end = PlaybackEnd::Quit;
    int volumeOffset = 0; // for the next file: the one given, moved by + and - in this one
};

// `console` serves the whole run, so that keys pressed between two files are kept for the next.
LiveResult playLive(SoundDevice& device, Machine& machine, Song& song, const std::string& fileName,
                    const LiveOptions& options, TerminalConsole& console);

} // namespace gf1

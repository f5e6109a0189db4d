// The command line as a plain record: what to do, with which files and which card.
#pragma once

#include "emu/CardConfig.h"
#include "player/ExitStatus.h"
#include "player/RenderSong.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gf1 {

struct Options {
    std::vector<std::string> files;
    bool info = false;
    bool rows = false;
    int64_t ticks = 0; // 0: up to an hour of song time
    RenderOptions render;
    CardConfig card;
    bool noCard = false;
    int voices = 0;         // 0: the song's channels plus the extra voices, at least 14
    int volume = -1;        // -1: found by the level pass
    bool loop = false;      // live: play on past the song's end
    bool flac = false;      // --render DIR: FLAC files instead of WAV
    std::string tracePorts; // where the driver's port accesses go as text; empty for none
};

struct CommandLine {
    enum class Action {
        Run,     // options holds what to do
        Help,    // print text on standard output, exit with status
        Version, // likewise
        Usage,   // print text on standard error, exit 2
    };
    Action action = Action::Usage;
    Options options;
    std::string text;
    int status = 0; // the exit status for Help and Version
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The --help text: options, keys, environment and exit status.
std::string helpText();

} // namespace gf1

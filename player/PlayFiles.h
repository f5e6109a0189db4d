// Several modules in one run: played in turn (n and p move between them), or rendered each to
// its own file in a folder. A file that fails is reported and the next one goes on.
#pragma once

#include "emu/CardConfig.h"
#include "player/LivePlay.h"
#include "player/RenderSong.h"
#include "song/Song.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gf1 {

// Creates and loads the song of a file; none after printing why.
using SongLoader = std::function<std::unique_ptr<Song>(const std::string& file)>;

struct PlayRequest {
    std::vector<std::string> files;
    CardConfig card;
    int voices = 0;         // the card's active voices; 0: the song's channels plus extra voices
    std::string tracePorts; // the driver's port accesses go here as text; empty for none
    // outPath empty: live. A folder that exists: DIR/<name>.wav (or .flac) for each file.
    RenderOptions render;
    bool flac = false; // the files of a folder render as FLAC
    LiveOptions live;
};

// Where the render of `file` goes for `outPath`: the path itself, or a file in the folder.
std::string renderTarget(const std::string& outPath, const std::string& file, bool flac);

// The extra voices that give the card `voices` active voices for a song of `channels`, beside
// the `extra` asked for; none when the song needs more than that (after printing why).
std::optional<int> extraVoicesFor(int voices, int extra, int channels, const std::string& file);

// The exit status of the run: 0; 1 when any file failed; 2 for a request that can't be met
// (two modules that would write one file); 128 + N when signal N stopped the run. Several
// files into one file are the command line's to refuse.
int playFiles(const PlayRequest& request, const SongLoader& load);

} // namespace gf1

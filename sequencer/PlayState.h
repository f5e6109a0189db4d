// What playing a song changes in it and in the Player beyond what Song::play sets again: the
// sample finetunes that E5 rewrites and the Player's loopRow. Kept while it lives and put back
// when it goes, so a run that only looks at a song (a row trace, a level pass) leaves a later
// play sounding as if it had not happened.
#pragma once

#include "sequencer/Player.h"
#include "song/Song.h"

#include <cstdint>
#include <vector>

namespace gf1 {

class PlayState {
public:
    explicit PlayState(const Song& song) : song_(song), loopRow_(player.loopRow) {
        if (song.samples == nullptr) return;
        for (int k = 0; k < song.sampleCount; ++k)
            finetunes_.push_back(song.samples[k].finetuneBase);
    }
    ~PlayState() {
        for (size_t k = 0; k < finetunes_.size(); ++k)
            song_.samples[k].finetuneBase = finetunes_[k];
        player.loopRow = loopRow_;
    }
    PlayState(const PlayState&) = delete;
    PlayState& operator=(const PlayState&) = delete;

private:
    const Song& song_;
    int32_t loopRow_;
    std::vector<int32_t> finetunes_;
};

} // namespace gf1

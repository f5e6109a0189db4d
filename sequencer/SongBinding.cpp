// Binding a song to the Player and releasing it, and the master volume that reaches both.
#include "sequencer/FormatRules.h"
#include "sequencer/Player.h"
#include "song/Song.h"

#include <algorithm>
#include <cstring>

namespace gf1 {

void Song::play() {
    Player& p = player;
    // MOD and DSM songs start at tempo 125 and speed 6, whatever their file says; the later
    // formats bring their own, within the timer's range.
    p.tempo = std::clamp(initialTempo, 32, 255);
    p.tempoChanged = 0;
    p.currentTick = 0;
    p.row = 0;
    p.speed = initialSpeed;
    p.samples = samples;
    p.jumpFlag = 0;
    p.effectSet = effectSet;
    p.patternDelay = 0;
    // The Player has room for 32 channels and 128 orders; the loaders refuse more, this makes sure.
    p.channelCount = std::clamp(channelCount, 0, MAX_CHANNELS);
    p.position = 0;
    p.songLength = std::clamp(songLength, 0, MAX_ORDERS);
    p.loopCount = 0;
    p.sampleCount = samples != nullptr ? std::max(sampleCount, 0) : 0;
    p.masterVolume = masterVolume;
    p.patterns = patterns;
    std::memset(p.orders, 0, sizeof p.orders);
    std::memcpy(p.orders, orders, sizeof orders);
    for (int i = 0; i < p.channelCount; ++i) {
        p.channels[i].reset();
        p.channels[i].pan = pans[i];
    }
    p.lastRead = {};
    p.rules = rulesFor(effectSet);
    p.pitchInHertz = p.rules != nullptr && p.rules->pitchInHertz ? 1 : 0;
    p.globalVolume = std::clamp(globalVolume, 0, 64);
    p.formatFlags = formatFlags;
    if (p.rules != nullptr && p.rules->startSong != nullptr) p.rules->startSong(p, *this);
    if (p.rules != nullptr && p.rules->startChannel != nullptr)
        for (int i = 0; i < p.channelCount; ++i)
            p.rules->startChannel(p.channels[i]);
    // loopRow is left as it is on purpose: a loop with no start row of its own goes back to the
    // row of the last loop start seen, in this song or an earlier one.
    playing = 1;
}

void Song::stop() {
    playing = 0; // the Player keeps its state until the next play
}

void Song::setMasterVolume(int volume) {
    if (volume < 0 || volume > 255) return;
    masterVolume = volume;
    if (playing == 1) player.masterVolume = volume;
}

} // namespace gf1

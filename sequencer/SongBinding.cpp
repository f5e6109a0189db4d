// Binding a song to the Player and releasing it.
#include "sequencer/FormatRules.h"
#include "sequencer/Player.h"
#include "song/Song.h"

#include <algorithm>
#include <cstring>

namespace gf1 {

namespace {

// The Player with nothing else ticking it: letting go needs no interrupt kept out.
class Unattended final : public SongPlayback {
public:
    void releaseSong(Song& song) override { Player::release(song); }
    void masterVolumeChanged(const Song& song) override {
        if (player.song == &song) player.masterVolume = song.masterVolume;
    }
};

Unattended unattended;

} // namespace

void Player::play(Song& song, SongPlayback* by) {
    Player& p = player;
    if (p.song != nullptr && p.song != &song) p.song->stop();
    if (song.playback != nullptr && song.playback != by) song.stop(); // playing elsewhere
    // MOD and DSM songs start at tempo 125 and speed 6, whatever their file says; the later
    // formats bring their own, within the timer's range.
    p.tempo = std::clamp(song.initialTempo, 32, 255);
    p.tempoChanged = 0;
    p.currentTick = 0;
    p.row = 0;
    p.speed = song.initialSpeed;
    p.samples = song.samples;
    p.jumpFlag = 0;
    p.effectSet = song.effectSet;
    p.patternDelay = 0;
    // The Player has room for 32 channels and the song model's orders; the loaders refuse more,
    // this makes sure.
    p.channelCount = std::clamp(song.channelCount, 0, MAX_CHANNELS);
    p.position = 0;
    p.songLength = std::clamp(song.songLength, 0, MAX_SONG_ORDERS);
    p.loopCount = 0;
    p.sampleCount = song.samples != nullptr ? std::max(song.sampleCount, 0) : 0;
    p.masterVolume = song.masterVolume;
    p.patterns = song.patterns;
    std::memcpy(p.orders, song.orders, sizeof p.orders);
    static_assert(sizeof p.orders == sizeof song.orders);
    for (int i = 0; i < p.channelCount; ++i) {
        p.channels[i].reset();
        p.channels[i].pan = song.pans[i];
    }
    p.lastRead = {};
    p.rules = rulesFor(song.effectSet);
    p.pitchInHertz = p.rules != nullptr && p.rules->pitchInHertz ? 1 : 0;
    p.globalVolume = std::clamp(song.globalVolume, 0, MAX_VOLUME);
    p.formatFlags = song.formatFlags;
    if (p.rules != nullptr && p.rules->startSong != nullptr) p.rules->startSong(p, song);
    if (p.rules != nullptr && p.rules->startChannel != nullptr)
        for (int i = 0; i < p.channelCount; ++i)
            p.rules->startChannel(p.channels[i]);
    // As if the row before the first had just run out: the first tick reads row 0.
    if (p.rules != nullptr && p.rules->firstRowOnFirstTick) p.currentTick = p.speed - 1;
    // loopRow is left as it is on purpose: a loop with no start row of its own goes back to the
    // row of the last loop start seen, in this song or an earlier one.
    p.song = &song;
    song.playback = by != nullptr ? by : &unattended;
    song.playing = 1;
}

bool Player::firstTickAtStart() {
    return player.rules != nullptr && player.rules->firstRowOnFirstTick;
}

void Player::release(Song& song) {
    Player& p = player;
    if (p.song == &song) {
        // The rest of the state stays for whoever looks at where the song ended.
        p.song = nullptr;
        p.patterns = nullptr;
        p.samples = nullptr;
        p.sampleCount = 0;
    }
    song.playback = nullptr;
    song.playing = 0;
}

} // namespace gf1

// The one playback state of the library and the tick that moves a song forward.
#pragma once

#include "sequencer/Channel.h"
#include "sequencer/Relaxed.h"
#include "sequencer/VoiceTable.h"
#include "song/PatternCell.h"
#include "song/Sample.h"
#include "song/Song.h"

#include <cstdint>

namespace gf1 {

struct FormatRules;

// The last row the tick read, for tools that follow the song flow without a device.
struct RowRead {
    uint32_t count;   // rows read since Song::play
    int32_t position; // where it was read, after the rollover and the wrap
    int32_t row;
    int32_t loopCount; // before the row's own effects ran
};

// The one playback state. A song is bound with play before tick does anything; the tick runs on
// one thread at a time (the interrupt); the foreground writes only the Relaxed fields.
struct Player {
    // Binds the song: tempo 125, speed 6, row 0, position 0, channels reset. `by` is whoever ticks
    // it and is asked to let go when the song stops or goes away; none: the caller ticks it.
    // A song bound before is let go first. The song must stay alive until released.
    // `voices`: the card voices a song whose notes share a pool may take (voiceNeed); 0: all
    // the card has.
    static void play(Song& song, SongPlayback* by = nullptr, int32_t voices = 0);
    // Unbinds the song if it is the bound one (the tick then does nothing); the Player's other
    // state stays until the next play. Marks the song as not playing.
    static void release(Song& song);
    // One tick of the bound song: row reading every `speed` ticks, tick effects every tick, then
    // the voice table. A channel's `trigger` holds from the tick that set it to the next tick.
    static void tick();
    // Whether the bound song sounds its first row at once (S3M, XM, IT): whoever ticks it runs the
    // first tick as the song starts, the timer's first period ending on the second. Otherwise
    // the first tick comes one period after the start.
    static bool firstTickAtStart();

    int32_t currentTick;
    Relaxed<int32_t> row; // written by the foreground's arrow keys
    int32_t speed;
    int32_t jumpFlag;
    int32_t patternDelay;
    Relaxed<int32_t> position; // written by the foreground's arrow keys
    int32_t loopCount;
    int32_t loopRow;
    int32_t loopEndRead; // a loop end of the row being read has counted already
    int32_t channelCount;
    Relaxed<int32_t> songLength; // shown by the foreground's status line
    int32_t sampleCount;
    Relaxed<int32_t> masterVolume;   // written by Song::setMasterVolume from the foreground
    uint8_t orders[MAX_SONG_ORDERS]; // the song's, as Song::orders
    Channel channels[MAX_CHANNELS];
    uint8_t** patterns;
    Sample* samples;
    int32_t tempo;
    int32_t effectSet;
    int32_t tempoChanged;
    RowRead lastRead;
    Song* song; // the bound song; none: the tick does nothing
    // Formats beyond MOD and DSM (sequencer/FormatRules.h): their row reader and tick, none for
    // MOD and DSM; the song's global volume; whether channels give their pitch in Hz.
    const FormatRules* rules;
    int32_t globalVolume;
    int32_t pitchInHertz;
    int32_t formatFlags; // the song's
    VoiceTable voices;   // what the last tick hands the card
    int32_t poolVoices;  // the voices a song with a pool of them plays on
    // Set after play by whoever follows only the song's flow (a row trace): a format may leave
    // out what only the voices would hear.
    int32_t flowOnly;

private:
    void readRow();
    void fillVoices(); // the format's voice table, from the channels as they are now
};

// The program's one Player; zero until the first Song::play.
extern Player player;

} // namespace gf1

// The one playback state of the library and the tick that moves a song forward.
#pragma once

#include "sequencer/Channel.h"
#include "sequencer/Relaxed.h"
#include "song/PatternCell.h"
#include "song/Sample.h"
#include "song/XmRecords.h"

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

struct Player {
    // One tick of the bound song: row reading every `speed` ticks, tick effects every tick.
    static void tick();

    int32_t currentTick;
    Relaxed<int32_t> row; // written by the foreground's arrow keys
    int32_t speed;
    int32_t jumpFlag;
    int32_t patternDelay;
    Relaxed<int32_t> position; // written by the foreground's arrow keys
    int32_t loopCount;
    int32_t loopRow;
    int32_t channelCount;
    Relaxed<int32_t> songLength; // shown by the foreground's status line
    int32_t sampleCount;
    Relaxed<int32_t> masterVolume; // written by Song::setMasterVolume from the foreground
    uint8_t orders[XM_MAX_ORDERS]; // MOD, DSM and S3M use the first MAX_ORDERS
    Channel channels[MAX_CHANNELS];
    uint8_t** patterns;
    Sample* samples;
    int32_t tempo;
    int32_t effectSet;
    int32_t tempoChanged;
    RowRead lastRead;
    // Formats beyond MOD and DSM (sequencer/FormatRules.h): their row reader and tick, none for
    // MOD and DSM; the song's global volume; whether channels give their pitch in Hz.
    const FormatRules* rules;
    int32_t globalVolume;
    int32_t pitchInHertz;
    int32_t formatFlags; // the song's

private:
    void readRow();
};

// The program's one Player; zero until the first Song::play.
extern Player player;

} // namespace gf1

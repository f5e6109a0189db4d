// Song-flow effects: jump, break, loop and delay steer the next row read; F sets speed or tempo.
#include "sequencer/Player.h"
#include "sequencer/effects/Actions.h"
#include "song/Song.h"

namespace gf1::effects {

// Does not look at jumpFlag: a jump overrides a break or jump of a lower channel in the same row.
void jumpToPosition(Channel& channel) {
    if (channel.param >= player.songLength) return;
    player.position = channel.param;
    player.row = 0;
    player.jumpFlag = 1;
}

// The lower channel's break wins. A target row above 63 is left to the tick's rollover, which
// then moves on one more position.
void breakPattern(Channel& channel) {
    if (player.jumpFlag == 1) return;
    int32_t next = player.position + 1;
    player.position = next >= player.songLength ? 0 : next;
    player.row = 10 * channel.paramX + channel.paramY; // two decimal digits, nibbles at face value
    player.jumpFlag = 1;
}

// loopRow is one global, kept across patterns and songs: a loop end with no start in its own
// pattern goes back to wherever the last E60 was seen.
void loopPattern(Channel& channel) {
    if (channel.paramY == 0) {
        player.loopRow = player.row - 1; // the tick adds 1 and replays the E60 row
        return;
    }
    // One loop count per row, the lowest channel's: two loop ends on a row would each restart
    // the count the other has just run down, and the song would never leave them.
    if (player.loopEndRead != 0) return;
    player.loopEndRead = 1;
    if (player.loopCount > 0)
        --player.loopCount;
    else
        player.loopCount = channel.paramY;
    if (player.loopCount != 0) player.row = player.loopRow;
}

// The first channel with a delay sets it; later ones of the same row are ignored.
void delayPattern(Channel& channel) {
    if (player.patternDelay == 0) player.patternDelay = channel.paramY;
}

// Speed 0 stops the song: the tick's counter never equals it again.
void setSpeedOrTempo(Channel& channel) {
    if (player.effectSet == EFFECT_SET_SOUNDTRACKER) {
        // Soundtracker's F knew only the speed, and no stop: the song's timing stays at 50 Hz.
        if (channel.param != 0) player.speed = channel.param;
        return;
    }
    if (channel.param < 32) {
        player.speed = channel.param;
    } else {
        player.tempo = channel.param;
        player.tempoChanged = 1; // the interrupt service reprograms the timer after this tick
    }
}

} // namespace gf1::effects

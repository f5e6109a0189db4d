// The tick: counts ticks within a row, reads a row every `speed` ticks, runs the tick effects.
#include "sequencer/Player.h"

#include "sequencer/FormatRules.h"

#include <cstdint>
#include <limits>

namespace gf1 {

Player player;

void Player::tick() {
    Player& p = player;
    if (p.song == nullptr) return; // released: its data may be gone
    // MOD and DSM rows come from `patterns`; the later formats' readers keep their own.
    if (p.rules == nullptr && p.patterns == nullptr) return;
    // A trigger asks for one note start: the last tick's went into the voice table.
    for (int i = 0; i < p.channelCount; ++i)
        p.channels[i].trigger = 0;
    if (p.rules != nullptr && p.rules->tick != nullptr) {
        p.rules->tick(p);
        p.fillVoices();
        return;
    }
    // Speed 0 never matches again; the counter stays clear of overflow on a song stopped for days.
    if (p.currentTick != std::numeric_limits<int32_t>::max()) ++p.currentTick;
    // Equality, not >=: speed 0 must stop the song rather than read a row on every tick.
    if (p.currentTick == p.speed) {
        p.currentTick = 0;
        if (p.patternDelay != 0)
            --p.patternDelay; // the row's tick effects repeat, the row is not read again
        else if (p.rules != nullptr)
            p.rules->readRow(p);
        else
            p.readRow();
    }
    // Every tick, the row tick and the ticks of a pattern delay included.
    if (p.rules != nullptr) {
        for (int i = 0; i < p.channelCount; ++i)
            p.rules->tickChannel(p.channels[i]);
    } else {
        for (int i = 0; i < p.channelCount; ++i)
            p.channels[i].tickEffect();
    }
    p.fillVoices();
}

void Player::fillVoices() {
    if (rules != nullptr && rules->fillVoices != nullptr)
        rules->fillVoices(*this);
    else
        fillVoicesFromChannels(*this);
}

void Player::readRow() {
    int32_t nextRow = row;
    int32_t nextPosition = position;
    if (nextRow > ROWS_PER_PATTERN - 1) {
        nextRow = 0;
        loopCount = 0;
        ++nextPosition;
    } else if (nextRow < 0) {
        nextRow = 0; // only a loop back to loopRow -1 after a jump in a lower channel gets here
    }
    // Also wraps a position the arrow keys moved past the end.
    if (nextPosition < 0 || nextPosition >= songLength) nextPosition = 0;
    row = nextRow;
    position = nextPosition;
    lastRead = {lastRead.count + 1, nextPosition, nextRow, loopCount};

    const uint8_t* cells = patterns[orders[nextPosition]] + nextRow * channelCount * 4;
    loopEndRead = 0;
    // Channel by channel, so a lower channel's jump, break or loop is in force for the next one.
    for (int i = 0; i < channelCount; ++i) {
        const uint8_t* c = cells + i * 4;
        channels[i].decodeCell(PatternCell{c[0], c[1], c[2], c[3]});
        channels[i].rowEffect();
    }
    if (jumpFlag == 1)
        jumpFlag = 0; // a jump or break has set row and position already
    else
        row = row + 1;
}

} // namespace gf1

// The XM row reader over patterns of 1..256 rows, the song's start, and the flow of B, D, E6x.
#include "sequencer/FormatRules.h"
#include "sequencer/Player.h"
#include "sequencer/xm/XmPlayback.h"
#include "song/XmSong.h"

#include <algorithm>
#include <cstring>

namespace gf1 {

namespace xm {

XmState state;

XmChannel& extra(const Channel& channel) {
    return state.channels[&channel - player.channels];
}

namespace {

void startSong(Player& p, const Song& song) {
    buildTables();
    state = {};
    // Only XmSong's loader gives a song these rules' effect set (song/EffectSet.h).
    state.song = static_cast<const XmSong*>(&song);
    p.loopRow = 0;
    for (XmChannel& x : state.channels) {
        x.panning = 128;
        x.fadeVolume = FADE_FULL;
    }
}

int32_t rowsAt(int32_t position) {
    return state.song->rowsOf(player.orders[position]);
}

void readRow(Player& p) {
    if (state.song == nullptr || p.songLength <= 0) return;
    int32_t nextRow = p.row;
    int32_t nextPosition = p.position;
    if (nextPosition < 0 || nextPosition >= p.songLength) nextPosition = 0;
    if (nextRow >= rowsAt(nextPosition) || nextRow < 0) {
        nextRow = state.nextPatternRow;
        state.nextPatternRow = 0;
        ++nextPosition;
    }
    // Past the last order the song goes on at its restart position.
    if (nextPosition >= p.songLength) nextPosition = state.song->restartPosition;
    if (nextPosition < 0 || nextPosition >= p.songLength) nextPosition = 0;
    if (nextRow >= rowsAt(nextPosition)) nextRow = 0;
    p.row = nextRow;
    p.position = nextPosition;
    p.lastRead = {p.lastRead.count + 1, nextPosition, nextRow, p.loopCount};

    state.jumpTo = state.breakTo = state.loopTo = -1;
    const int pattern = p.orders[nextPosition];
    for (int i = 0; i < p.channelCount; ++i) {
        decodeCell(p.channels[i], state.song->cellAt(pattern, nextRow, i));
        rowEffect(p.channels[i]);
    }
    int32_t looping = 0;
    for (int i = 0; i < p.channelCount; ++i)
        looping = std::max(looping, state.channels[i].loopLeft);
    p.loopCount = looping;

    if (state.jumpTo >= 0 || state.breakTo >= 0) state.nextPatternRow = 0;
    if (state.loopTo >= 0) {
        p.row = state.loopTo; // the loop wins over a jump or break on the same row
    } else if (state.jumpTo >= 0 || state.breakTo >= 0) {
        const int32_t position = state.jumpTo >= 0 ? state.jumpTo : p.position + 1;
        p.position = position >= p.songLength ? state.song->restartPosition : position;
        const int32_t row = state.breakTo >= 0 ? state.breakTo : 0;
        p.row = row < rowsAt(p.position) ? row : 0;
    } else {
        p.row = p.row + 1;
    }
    p.jumpFlag = 0;
}

} // namespace

} // namespace xm

const FormatRules xmRules = {xm::readRow, xm::tickChannel, nullptr, true, xm::startSong, true};

} // namespace gf1

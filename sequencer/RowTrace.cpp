// Following the song flow tick by tick, the way the timer interrupt would, with no card behind it.
#include "sequencer/RowTrace.h"

#include "sequencer/PlayState.h"
#include "sequencer/Player.h"
#include "sequencer/TickTimer.h"
#include "song/XmRecords.h"

#include <bitset>

namespace gf1 {

SongEnd traceRows(Song& song, int64_t maxTicks, const RowSink& onRow) {
    PlayState restore(song);
    // Room for the song model's orders of up to XM's 256 rows.
    std::bitset<MAX_SONG_ORDERS * XM_MAX_ROWS> seen;
    SongEnd end{0, 0.0, SongEndReason::Limit};

    Player::play(song);
    // The card's timers as the driver programs them: each tick ends a period they time, but a
    // first tick at the song's start runs before the timer starts.
    TickTimer timer;
    bool atStart = Player::firstTickAtStart();
    if (!atStart) timer.start(player.tempo);
    for (;;) {
        if (maxTicks > 0 ? end.tick >= maxTicks : end.seconds >= TRACE_TIME_LIMIT_SECONDS) break;
        end.seconds = atStart ? 0.0 : timer.elapsedSeconds();
        ++end.tick;
        uint32_t rowsBefore = player.lastRead.count;
        Player::tick();
        if (atStart)
            timer.start(player.tempo); // for the tempo the first tick left in force
        else
            timer.afterTick(player.tempo);
        atStart = false;
        player.tempoChanged = 0; // the interrupt service reprograms the timer here
        if (player.lastRead.count == rowsBefore) continue;

        const RowRead& read = player.lastRead;
        size_t key = size_t(read.position) * XM_MAX_ROWS + size_t(read.row);
        if (seen[key] && read.loopCount == 0) {
            end.reason = SongEndReason::RowRepeated;
            break;
        }
        seen[key] = true;
        if (onRow)
            onRow({end.tick, read.position, player.orders[read.position], read.row, player.speed,
                   player.tempo, end.seconds});
        if (player.speed == 0) {
            end.reason = SongEndReason::SpeedZero;
            break;
        }
    }
    song.stop();
    return end;
}

SongEnd findSongEnd(Song& song, int64_t maxTicks) {
    return traceRows(song, maxTicks, nullptr);
}

} // namespace gf1

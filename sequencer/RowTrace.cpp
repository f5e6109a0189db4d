// Following the song flow tick by tick, the way the timer interrupt would, with no card behind it.
#include "sequencer/RowTrace.h"

#include "sequencer/PlayState.h"
#include "sequencer/Player.h"
#include "sequencer/TickTimer.h"

#include <bitset>

namespace gf1 {

SongEnd traceRows(Song& song, int64_t maxTicks, const RowSink& onRow) {
    PlayState restore(song);
    // Room for XM's 256 orders of up to 256 rows.
    std::bitset<XM_MAX_ORDERS * XM_MAX_ROWS> seen;
    SongEnd end{0, 0.0, SongEndReason::Limit};

    Player::play(song);
    // The card's timers as the driver programs them: each tick ends a period they time.
    TickTimer timer;
    timer.start(player.tempo);
    for (;;) {
        if (maxTicks > 0 ? end.tick >= maxTicks : end.seconds >= TRACE_TIME_LIMIT_SECONDS) break;
        end.seconds = timer.elapsedSeconds();
        ++end.tick;
        uint32_t rowsBefore = player.lastRead.count;
        Player::tick();
        timer.afterTick(player.tempo);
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
                   player.tempo});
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

// Following the song flow tick by tick, the way the timer interrupt would, with no card behind it.
#include "sequencer/RowTrace.h"

#include "sequencer/Player.h"

#include <bitset>
#include <vector>

namespace gf1 {

namespace {

// What a trace changes in the song and the Player besides what Song::play sets again.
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

} // namespace

SongEnd traceRows(Song& song, int64_t maxTicks, const RowSink& onRow) {
    PlayState restore(song);
    // Room for XM's 256 orders of up to 256 rows.
    std::bitset<XM_MAX_ORDERS * XM_MAX_ROWS> seen;
    SongEnd end{0, 0.0, SongEndReason::Limit};

    song.play();
    for (;;) {
        if (maxTicks > 0 ? end.tick >= maxTicks : end.seconds >= TRACE_TIME_LIMIT_SECONDS) break;
        // The tick comes at the end of a timer period set by the tempo before it.
        end.seconds += 2.5 / player.tempo;
        ++end.tick;
        uint32_t rowsBefore = player.lastRead.count;
        Player::tick();
        player.tempoChanged = 0; // the interrupt service would reprogram the timer here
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

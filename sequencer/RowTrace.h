// Plays a song on the sequencer alone, without a device, to follow its rows and find its end.
#pragma once

#include "song/Song.h"

#include <cstdint>
#include <functional>

namespace gf1 {

// One row as the Player read it. tick counts the ticks since Song::play, from 1: the first row
// is read on tick 6 in MOD and DSM, on tick 1, at the song's start, in S3M, XM and IT. speed
// and tempo are the values after the row's own effects. seconds is the card time at which the
// row's tick comes, as SongEnd counts it.
struct RowReport {
    int64_t tick;
    int32_t position;
    int32_t pattern;
    int32_t row;
    int32_t speed;
    int32_t tempo;
    double seconds;
};

enum class SongEndReason {
    RowRepeated, // a row read before came again with no pattern loop running
    SpeedZero,   // an F00 stopped the song; no further row is read
    Limit,       // the tick or time limit ran out first
};

struct SongEnd {
    int64_t tick;   // the tick of the repeated row, of the row that set speed 0, or the limit
    double seconds; // card time up to that tick, each tick as long as the timer makes it
    SongEndReason reason;
};

// With maxTicks 0 a trace gives up after this much song time instead.
inline constexpr double TRACE_TIME_LIMIT_SECONDS = 3600.0;

using RowSink = std::function<void(const RowReport&)>;

// Plays `song` from Song::play and reports every row read up to the song's end, then stops it.
// The song must not be playing on a device: this drives the one Player itself. The sample
// finetunes that E5 rewrites and the Player's loopRow are put back, so a later play of the
// song sounds as if no trace had run.
SongEnd traceRows(Song& song, int64_t maxTicks, const RowSink& onRow);

// The end of the song alone, as traceRows finds it.
SongEnd findSongEnd(Song& song, int64_t maxTicks = 0);

} // namespace gf1

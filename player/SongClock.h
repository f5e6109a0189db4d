// Song time at a place in the song, and the place at a song time, from one trace of the song to
// its end: what the elapsed time shows after the arrow keys, and where [ and ] land.
#pragma once

#include "sequencer/RowTrace.h"
#include "song/Song.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gf1 {

struct RowTime {
    int32_t position;
    int32_t row;
    double seconds; // when the row begins to sound
};

class SongClock {
public:
    // Follows `song` to its end on the sequencer (it must not be playing).
    explicit SongClock(Song& song);
    SongClock(std::vector<RowTime> rows, SongEnd end) : rows_(std::move(rows)), end_(end) {}

    // The song's length; whether it ends at all within the trace's hour.
    double seconds() const { return end_.seconds; }
    bool ends() const { return end_.reason != SongEndReason::Limit; }

    // When play reaches `position` from its first row (row 0 where the song goes there); none
    // for a position the song never plays. A position past the song's length is its first.
    std::optional<double> positionStart(int32_t position, int32_t songLength) const;
    // The row that sounds at `seconds` (the first row before the song's first row sounds).
    std::optional<RowTime> rowAt(double seconds) const;

private:
    std::vector<RowTime> rows_; // in the order played, so in time order
    SongEnd end_{};
};

} // namespace gf1

#include "player/SongClock.h"

#include <algorithm>

namespace gf1 {

SongClock::SongClock(Song& song) {
    end_ = traceRows(song, 0, [this](const RowReport& row) {
        rows_.push_back({row.position, row.row, row.seconds});
    });
}

std::optional<double> SongClock::positionStart(int32_t position, int32_t songLength) const {
    if (position >= songLength || position < 0) position = 0;
    const RowTime* first = nullptr;
    for (const RowTime& row : rows_) {
        if (row.position != position) continue;
        if (row.row == 0) return row.seconds;
        if (first == nullptr) first = &row;
    }
    if (first == nullptr) return std::nullopt;
    return first->seconds;
}

std::optional<RowTime> SongClock::rowAt(double seconds) const {
    if (rows_.empty()) return std::nullopt;
    auto after = std::upper_bound(rows_.begin(), rows_.end(), seconds,
                                  [](double t, const RowTime& row) { return t < row.seconds; });
    return after == rows_.begin() ? rows_.front() : *(after - 1);
}

} // namespace gf1

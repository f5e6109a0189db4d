// The --rows listing over the sequencer's row trace.
#include "player/RowListing.h"

#include "sequencer/RowTrace.h"

namespace gf1 {

void printRowListing(Song& song, int64_t maxTicks, std::FILE* out) {
    SongEnd end = traceRows(song, maxTicks, [out](const RowReport& r) {
        std::fprintf(out, "%lld %d %d %d %d %d\n", static_cast<long long>(r.tick), r.position,
                     r.pattern, r.row, r.speed, r.tempo);
    });
    std::fprintf(out, "end %lld %.3f\n", static_cast<long long>(end.tick), end.seconds);
}

} // namespace gf1

// The song flow of the corpus S3Ms: the rows read up to the song's end, counted as a common
// player counts them on the same files (bench/flow_compare), and the reason the trace ends.
#include "sequencer/RowTrace.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <map>

namespace gf1::test {
namespace {

TEST(S3mCorpusFlow, RowsUpToTheSongsEnd) {
    const std::map<std::string, size_t> rows = {
        {"bb--bb.s3m", 4880},
        {"gl-117-data--ambient.s3m", 768},
        {"gl-117-data--loser.s3m", 256},
        {"gl-117-data--stars.s3m", 1152},
        {"madbomber-data--fdn-arab.s3m", 1728},
        {"pachi-data--credits.s3m", 992},
        {"pachi-data--stage2.s3m", 1360},
        {"pathogen--music.s3m", 320},
        {"penguin-command--ramagard.s3m", 3168},
    };
    for (const std::string& path : s3mCorpusFiles()) {
        const std::string name = path.substr(path.find_last_of('/') + 1);
        SCOPED_TRACE(name);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        size_t read = 0;
        SongEnd end = traceRows(*loaded.song, 0, [&](const RowReport&) { ++read; });
        EXPECT_EQ(end.reason, SongEndReason::RowRepeated);
        ASSERT_EQ(rows.count(name), 1u);
        EXPECT_EQ(read, rows.at(name));
    }
}

} // namespace
} // namespace gf1::test

// Following the song flow without a device: the rows read, the song's end and its length.
#include "sequencer/RowTrace.h"
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

struct Trace {
    std::vector<RowReport> rows;
    SongEnd end;
};

Trace traceOf(const Loaded& loaded, int64_t maxTicks = 0) {
    EXPECT_EQ(loaded.result, SND_OK);
    Trace trace;
    trace.end =
        traceRows(*loaded.song, maxTicks, [&](const RowReport& row) { trace.rows.push_back(row); });
    return trace;
}

// A plain pattern ends where row 0 would come again: 64 rows after the first on tick 6.
TEST(RowTrace, OnePatternSong) {
    Loaded loaded = loadMod(ModWriter(4).orders({0}));
    Trace trace = traceOf(loaded);
    ASSERT_EQ(trace.rows.size(), 64u);
    EXPECT_EQ(trace.rows[0].tick, 6);
    EXPECT_EQ(trace.rows[63].tick, 6 + 63 * 6);
    EXPECT_EQ(trace.rows[63].row, 63);
    EXPECT_EQ(trace.rows[63].speed, 6);
    EXPECT_EQ(trace.rows[63].tempo, 125);
    EXPECT_EQ(trace.end.reason, SongEndReason::RowRepeated);
    EXPECT_EQ(trace.end.tick, 6 + 64 * 6);
    EXPECT_NEAR(trace.end.seconds, 390 * 0.02, 1e-9);
    EXPECT_EQ(loaded.song->playing, 0);
}

// Each tick lasts what the card's timer counts for the tempo before it: at tempo 32 244 or 245
// steps of 320 us, 2.5 / 32 s on average (within half a step); a row reports its own speed and
// tempo.
TEST(RowTrace, TempoChangesTheLength) {
    Loaded loaded = loadMod(ModWriter(4).orders({0}).cell(0, 0, 0, 0, 0, 0xF, 0x20));
    Trace trace = traceOf(loaded);
    EXPECT_EQ(trace.rows[0].tempo, 32);
    EXPECT_EQ(trace.end.tick, 390);
    EXPECT_NEAR(trace.end.seconds, 6 * 0.02 + 384 * 2.5 / 32, 160e-6);
}

TEST(RowTrace, PositionsPatternsAndTheJumpBack) {
    ModWriter mod(4);
    mod.orders({2, 0, 1}).cell(1, 15, 3, 0, 0, 0xB, 0x01).cell(0, 1, 0, 0, 0, 0xF, 0x03);
    Loaded loaded = loadMod(mod);
    Trace trace = traceOf(loaded);
    ASSERT_EQ(trace.rows.size(), 64u + 64 + 16);
    EXPECT_EQ(trace.rows[64].position, 1);
    EXPECT_EQ(trace.rows[64].pattern, 0);
    EXPECT_EQ(trace.rows[65].speed, 3);
    EXPECT_EQ(trace.rows[128].pattern, 1);
    EXPECT_EQ(trace.rows.back().row, 15);
    EXPECT_EQ(trace.end.reason, SongEndReason::RowRepeated);
    EXPECT_EQ(trace.end.tick, trace.rows.back().tick + 3);
}

// Rows repeated by a pattern loop are no end; the song ends when its start comes back.
TEST(RowTrace, LoopedRowsDoNotEndTheSong) {
    Loaded loaded =
        loadMod(ModWriter(4).cell(0, 16, 0, 0, 0, 0xE, 0x60).cell(0, 31, 0, 0, 0, 0xE, 0x62));
    Trace trace = traceOf(loaded);
    EXPECT_EQ(trace.rows.size(), 64u + 2 * 16);
    EXPECT_EQ(trace.end.reason, SongEndReason::RowRepeated);
    EXPECT_EQ(trace.end.tick, 6 + 96 * 6);
}

// After F00 no row is read again: the row that set it is the last.
TEST(RowTrace, SpeedZeroEndsTheSong) {
    Loaded loaded = loadMod(ModWriter(4).cell(0, 3, 2, 0, 0, 0xF, 0x00));
    Trace trace = traceOf(loaded);
    ASSERT_EQ(trace.rows.size(), 4u);
    EXPECT_EQ(trace.rows[3].speed, 0);
    EXPECT_EQ(trace.end.reason, SongEndReason::SpeedZero);
    EXPECT_EQ(trace.end.tick, 24);
    EXPECT_NEAR(trace.end.seconds, 24 * 0.02, 1e-9);
}

TEST(RowTrace, TickLimit) {
    Loaded loaded = loadMod(ModWriter(4));
    Trace trace = traceOf(loaded, 100);
    EXPECT_EQ(trace.rows.size(), 16u);
    EXPECT_EQ(trace.end.reason, SongEndReason::Limit);
    EXPECT_EQ(trace.end.tick, 100);
    EXPECT_NEAR(trace.end.seconds, 2.0, 1e-9);
}

// Without a tick limit a trace stops after an hour of song time: here rows of 31 x 16 ticks at
// tempo 32 that loop once more take well over an hour.
TEST(RowTrace, TimeLimit) {
    ModWriter mod(4);
    mod.cell(0, 0, 0, 0, 0, 0xF, 0x1F).cell(0, 0, 1, 0, 0, 0xF, 0x20);
    mod.cell(0, 0, 2, 0, 0, 0xE, 0x60).cell(0, 63, 2, 0, 0, 0xE, 0x61);
    for (int row = 0; row < 64; ++row)
        mod.cell(0, row, 3, 0, 0, 0xE, 0xEF);
    Loaded loaded = loadMod(mod);
    SongEnd end = findSongEnd(*loaded.song);
    EXPECT_EQ(end.reason, SongEndReason::Limit);
    EXPECT_GE(end.seconds, TRACE_TIME_LIMIT_SECONDS);
    EXPECT_LT(end.seconds, TRACE_TIME_LIMIT_SECONDS + 2.5 / 32);
}

// A trace leaves nothing behind that a later play would hear: E5 finetunes and loopRow.
TEST(RowTrace, LaterPlayIsUntouched) {
    ModWriter mod(4);
    mod.sample(1, {.data = {0, 0}, .finetune = 2});
    mod.cell(0, 0, 0, 1, 428).cell(0, 1, 0, 0, 0, 0xE, 0x5F).cell(0, 9, 0, 0, 0, 0xE, 0x60);
    Loaded loaded = loadMod(mod);
    player.loopRow = 33;
    SongEnd end = findSongEnd(*loaded.song);
    EXPECT_EQ(end.reason, SongEndReason::RowRepeated);
    EXPECT_EQ(loaded.song->samples[0].finetuneBase, 120);
    EXPECT_EQ(player.loopRow, 33);
    EXPECT_EQ(loaded.song->playing, 0);
}

// Every module of the corpus ends by itself, after a plausible length.
TEST(RowTrace, CorpusSongsEnd) {
    std::vector<std::string> files = corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Loaded loaded = loadFile(file);
        ASSERT_EQ(loaded.result, SND_OK);
        int64_t rows = 0;
        SongEnd end = traceRows(*loaded.song, 0, [&](const RowReport&) { ++rows; });
        EXPECT_NE(end.reason, SongEndReason::Limit);
        EXPECT_GT(end.seconds, 3.0);
        EXPECT_LT(end.seconds, 3600.0);
        EXPECT_GT(rows, 0);
    }
}

} // namespace
} // namespace gf1::test

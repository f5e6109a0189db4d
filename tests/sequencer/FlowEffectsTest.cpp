// Song-flow effects: jump, break and their interplay, pattern loop, speed and tempo, master volume.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using RowList = std::vector<std::pair<int, int>>;

RowList rowsFrom(int position, int first, int last) {
    RowList rows;
    for (int row = first; row <= last; ++row)
        rows.emplace_back(position, row);
    return rows;
}

RowList operator+(RowList a, const RowList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FlowCell {
    int channel, effect, param;
};

// The row read after row 0 of `startPosition`, whose cells hold the given effects.
std::pair<int, int> nextAfter(const std::vector<FlowCell>& cells, int startPosition,
                              int songLength = 10) {
    ModWriter mod(4);
    mod.orders(std::vector<int>(size_t(songLength), 0)).order(startPosition, 1);
    for (const FlowCell& c : cells)
        mod.cell(1, 0, c.channel, 0, 0, c.effect, c.param);
    Playing song(mod);
    player.position = startPosition;
    RowList rows = song.readRows(2);
    EXPECT_EQ(rows.at(0), std::make_pair(startPosition, 0));
    return rows.at(1);
}

TEST(FlowEffects, JumpsAndBreaks) {
    struct Case {
        const char* name;
        std::vector<FlowCell> cells;
        int startPosition;
        std::pair<int, int> next;
    } cases[] = {
        {"break 32 on position 4", {{0, 0xD, 0x32}}, 4, {5, 32}},
        {"break 32 on the last position", {{0, 0xD, 0x32}}, 9, {0, 32}},
        {"break 70 rolls over once more", {{0, 0xD, 0x70}}, 4, {6, 0}},
        {"break nibbles at face value", {{0, 0xD, 0x1F}}, 4, {5, 25}},
        {"break 64 on the next-to-last", {{0, 0xD, 0x64}}, 8, {0, 0}},
        {"jump then break", {{1, 0xB, 3}, {2, 0xD, 0x10}}, 0, {3, 0}},
        {"break then jump: the jump wins", {{1, 0xD, 0x10}, {2, 0xB, 3}}, 0, {3, 0}},
        {"two breaks: the lower channel's row", {{0, 0xD, 0x10}, {3, 0xD, 0x20}}, 2, {3, 10}},
        {"two jumps: the higher channel's position", {{0, 0xB, 2}, {3, 0xB, 7}}, 0, {7, 0}},
        {"jump to the current position", {{0, 0xB, 5}}, 5, {5, 0}},
        {"jump at the song length is ignored", {{0, 0xB, 10}}, 5, {5, 1}},
        {"jump past the song length is ignored", {{0, 0xB, 0xFF}}, 5, {5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextAfter(c.cells, c.startPosition), c.next);
    }
}

// E60 on row 16 and E62 on row 31: rows 16..31 play three times, then row 32 follows.
TEST(FlowEffects, PatternLoopRepeatsItsRows) {
    Playing song(ModWriter(4).cell(0, 16, 2, 0, 0, 0xE, 0x60).cell(0, 31, 1, 0, 0, 0xE, 0x62));
    RowList loop = rowsFrom(0, 16, 31);
    EXPECT_EQ(song.readRows(16 + 3 * 16 + 2),
              rowsFrom(0, 0, 15) + loop + loop + loop + rowsFrom(0, 32, 33));
    EXPECT_EQ(player.loopCount, 0);
}

// Two loop ends on one row: the lowest channel's counts, the other is ignored, and play leaves
// the loop (each would otherwise restart the count the other ran down, for ever).
TEST(FlowEffects, TwoLoopEndsOnARowCountOnce) {
    ModWriter mod(4);
    mod.orders({0, 1}).cell(0, 16, 2, 0, 0, 0xE, 0x60);
    mod.cell(0, 31, 1, 0, 0, 0xE, 0x62).cell(0, 31, 3, 0, 0, 0xE, 0x63);
    Playing song(mod);
    RowList loop = rowsFrom(0, 16, 31);
    EXPECT_EQ(song.readRows(16 + 3 * 16 + 32 + 64 + 1), rowsFrom(0, 0, 15) + loop + loop + loop +
                                                            rowsFrom(0, 32, 63) +
                                                            rowsFrom(1, 0, 63) + rowsFrom(0, 0, 0));
}

// loopRow is one global value: a loop end without a start in its own pattern goes back to the
// row of the last E60 seen anywhere, and play does not clear it.
TEST(FlowEffects, LoopStartIsGlobalAndSurvivesPlay) {
    ModWriter mod(4);
    mod.orders({0, 1}).cell(0, 8, 0, 0, 0, 0xE, 0x60).cell(1, 3, 0, 0, 0, 0xE, 0x61);
    {
        Playing song(mod);
        RowList rows = song.readRows(64 + 6);
        EXPECT_EQ(rows, rowsFrom(0, 0, 63) + rowsFrom(1, 0, 3) + rowsFrom(1, 8, 9));
    }
    ModWriter endOnly(4);
    endOnly.cell(0, 10, 0, 0, 0, 0xE, 0x61);
    player.loopRow = 4;
    Playing song(endOnly);
    EXPECT_EQ(player.loopRow, 4);
    EXPECT_EQ(song.readRows(11 + 6 + 2),
              rowsFrom(0, 0, 10) + rowsFrom(0, 5, 10) + rowsFrom(0, 11, 12));
}

// A jump in a lower channel, then a loop end back to loopRow -1 in a higher one: the row the
// tick is left with is -1, read as row 0.
TEST(FlowEffects, LoopBackToRowMinusOneAfterAJumpReadsRowZero) {
    ModWriter mod(4);
    mod.orders({0, 1}).cell(0, 0, 1, 0, 0, 0xE, 0x60);
    mod.cell(0, 1, 0, 0, 0, 0xB, 0x01).cell(0, 1, 1, 0, 0, 0xE, 0x61);
    Playing song(mod);
    EXPECT_EQ(song.readRows(3), (RowList{{0, 0}, {0, 1}, {1, 0}}));
}

// The count is cleared when the tick leaves a pattern past row 63, not when a break leaves it.
TEST(FlowEffects, LoopCountClearedByRolloverOnly) {
    ModWriter mod(4);
    mod.orders({0, 1, 1}).cell(1, 5, 0, 0, 0, 0xD, 0x00);
    Playing song(mod);
    song.readRows(64);
    player.loopCount = 2;
    song.readRows(1);
    EXPECT_EQ(player.loopCount, 0);
    song.readRows(4);
    player.loopCount = 2;
    EXPECT_EQ(song.readRows(2), (RowList{{1, 5}, {2, 0}}));
    EXPECT_EQ(player.loopCount, 2);
}

TEST(FlowEffects, SpeedOrTempo) {
    struct Case {
        int param, speed, tempo, tempoChanged;
    } cases[] = {{0x1F, 31, 125, 0},
                 {0x20, 6, 32, 1},
                 {0xFF, 6, 255, 1},
                 {0x00, 0, 125, 0},
                 {0x03, 3, 125, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Playing song(ModWriter(4).cell(0, 0, 3, 0, 0, 0xF, c.param));
        song.tickToFirstRow();
        EXPECT_EQ(player.speed, c.speed);
        EXPECT_EQ(player.tempo, c.tempo);
        EXPECT_EQ(player.tempoChanged, c.tempoChanged);
    }
}

// 0x1C..0x1E change the Player's master volume and leave the song's; the next setMasterVolume
// puts the song's value back.
TEST(FlowEffects, MasterVolumeEffectsOfDsmSongs) {
    struct Case {
        int effect, param, result;
    } cases[] = {{0x1C, 77, 77}, {0x1D, 200, 255}, {0x1D, 20, 120},
                 {0x1E, 200, 0}, {0x1E, 20, 80},   {0x1C, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effect << " " << c.param);
        DsmWriter dsm(4, 1);
        dsm.cell(0, 0, 2, {0, 0, uint8_t(c.effect), uint8_t(c.param)});
        Playing song(dsm);
        song.song().setMasterVolume(100);
        song.tickToFirstRow();
        EXPECT_EQ(int(player.masterVolume), c.result);
        EXPECT_EQ(song.song().getMasterVolume(), 100);
        song.song().setMasterVolume(100);
        EXPECT_EQ(int(player.masterVolume), 100);
    }
}

// In a MOD song the numbers above F never occur; in a DSM song 0x1C is master volume, while the
// same number does nothing once it is past the table.
TEST(FlowEffects, EffectNumbersPastTheTableDoNothing) {
    for (int effect : {0x30, 0x3C, 0x80, 0xFF}) {
        SCOPED_TRACE(effect);
        DsmWriter dsm(4, 1);
        dsm.cell(0, 0, 0, {1, noteCode(24), uint8_t(effect), 0x01});
        Playing song(dsm);
        song.tick(6 + 6);
        EXPECT_EQ(song.channel(0).period, 428);
        EXPECT_EQ(song.channel(0).volume, 64);
        EXPECT_EQ(player.speed, 6);
        EXPECT_EQ(int(player.masterVolume), song.song().masterVolume);
        EXPECT_EQ(player.lastRead.count, 2u);
    }
}

} // namespace
} // namespace gf1::test

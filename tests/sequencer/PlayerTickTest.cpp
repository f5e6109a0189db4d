// The tick: row timing, rollover and wrap, pattern delay, speed, and what Song::play sets.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace gf1::test {
namespace {

ModWriter fourChannels(const std::vector<int>& orders = {0}) {
    ModWriter mod(4);
    mod.orders(orders);
    mod.sample(1, {.data = {0, 0}, .volume = 40});
    return mod;
}

// Ticks between successive row reads, the first one counted from play.
std::vector<int> rowLengths(int rows) {
    std::vector<int> lengths;
    int ticks = 0;
    while (int(lengths.size()) < rows && ticks < 10000) {
        uint32_t before = player.lastRead.count;
        Player::tick();
        ++ticks;
        if (player.lastRead.count != before) {
            lengths.push_back(ticks);
            ticks = 0;
        }
    }
    return lengths;
}

// The first row is read on the sixth tick; the five before it leave fresh channels alone.
TEST(PlayerTick, FirstRowIsReadOnTheSixthTick) {
    Playing song(fourChannels().cell(0, 0, 0, 1, 428));
    std::vector<int> ticks = song.record(13, [] { return player.currentTick; });
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1}));
}

TEST(PlayerTick, NoteOfRowZeroStartsOnTickSix) {
    Playing song(fourChannels().cell(0, 0, 0, 1, 428));
    EXPECT_EQ(song.recordTriggers(0, 8), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(song.channel(0).period, 428);
    EXPECT_EQ(song.channel(0).volume, 40);
}

// Rows 0..63, then row 0 of the next position; after the last position, position 0 again.
TEST(PlayerTick, RowsRollOverIntoTheNextPositionAndWrap) {
    Playing song(fourChannels({0, 1, 0}));
    std::vector<std::pair<int, int>> expected;
    for (int lap = 0; lap < 2; ++lap)
        for (int position = 0; position < 3; ++position)
            for (int row = 0; row < 64; ++row)
                expected.emplace_back(position, row);
    expected.resize(3 * 64 + 2);
    EXPECT_EQ(song.readRows(int(expected.size())), expected);
}

TEST(PlayerTick, ShortOrEmptyOrderListsStayOnPositionZero) {
    for (int length : {1, 0}) {
        SCOPED_TRACE(length);
        Playing song(fourChannels({0, 1}));
        player.songLength = length;
        std::vector<std::pair<int, int>> rows = song.readRows(66);
        EXPECT_EQ(rows[63], std::make_pair(0, 63));
        EXPECT_EQ(rows[64], std::make_pair(0, 0));
        EXPECT_EQ(rows[65], std::make_pair(0, 1));
    }
}

// What the arrow keys write takes effect at the next row read, which wraps what is out of range.
TEST(PlayerTick, ForegroundPositionIsWrappedAtTheNextRowRead) {
    struct Case {
        int position, row;
        std::pair<int, int> next;
    } cases[] = {
        {3, 0, {0, 0}},  // right arrow on the last position
        {2, 0, {2, 0}},  // right arrow before the last
        {0, 0, {0, 0}},  // left arrow from position 1
        {7, 0, {0, 0}},  // several right arrows past the end
        {-1, 0, {0, 0}}, // a negative position wraps like one past the end
        {1, 64, {2, 0}}, // a row past the pattern rolls over first
        {1, -5, {1, 0}}, // a negative row counts as row 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "," << c.row);
        Playing song(fourChannels({0, 0, 0}));
        song.readRows(3);
        player.row = c.row;
        player.position = c.position;
        EXPECT_EQ(song.readRows(1).at(0), c.next);
    }
}

// A delay of n repeats the row's tick part n times; rowEffect runs once, tickEffect every tick.
TEST(PlayerTick, PatternDelayLengthensTheRow) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> delays; // channel, EE parameter
        int rowTicks;
    } cases[] = {
        {"EE2", {{0, 0xE2}}, 18},
        {"EE3", {{0, 0xE3}}, 24},
        {"EE0", {{0, 0xE0}}, 6},
        {"first non-zero wins", {{0, 0xE0}, {1, 0xE1}, {2, 0xE3}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModWriter mod = fourChannels();
        for (auto [channel, param] : c.delays)
            mod.cell(0, 1, channel, 0, 0, 0xE, param);
        mod.cell(0, 1, 3, 1, 428, 0xA, 0x01); // slides once per tick effect
        Playing song(mod);
        EXPECT_EQ(rowLengths(3), (std::vector<int>{6, 6, c.rowTicks}));
        EXPECT_EQ(song.channel(3).volume, 40 - c.rowTicks);
    }
}

TEST(PlayerTick, CurrentTickCountsEachRepeatOfADelayedRow) {
    Playing song(fourChannels().cell(0, 0, 0, 0, 0, 0xE, 0xE2));
    song.tickToFirstRow();
    std::vector<int> ticks = song.record(18, [] { return player.currentTick; });
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(player.lastRead.count, 2u);
}

// A new speed counts within the row that sets it: the counter is compared on the next tick.
TEST(PlayerTick, SpeedTakesEffectInItsOwnRow) {
    Playing song(fourChannels()
                     .cell(0, 0, 0, 0, 0, 0xF, 0x02)
                     .cell(0, 2, 0, 0, 0, 0xF, 0x01)
                     .cell(0, 5, 0, 0, 0, 0xF, 0x1F));
    EXPECT_EQ(rowLengths(8), (std::vector<int>{6, 2, 2, 1, 1, 1, 31, 31}));
}

// Speed 0 stops the song: no further row, but the last row's tick effects keep running.
TEST(PlayerTick, SpeedZeroStopsReadingRows) {
    Playing song(fourChannels()
                     .cell(0, 0, 1, 1, 428)
                     .cell(0, 2, 0, 0, 0, 0xF, 0x00)
                     .cell(0, 2, 1, 0, 0, 0xA, 0x01));
    song.tick(6 + 2 * 6);
    ASSERT_EQ(player.lastRead.count, 3u);
    song.tick(1000);
    EXPECT_EQ(player.lastRead.count, 3u);
    EXPECT_EQ(player.speed, 0);
    EXPECT_EQ(song.channel(1).volume, 0);
}

TEST(PlayerTick, StoppedSongCounterDoesNotOverflow) {
    Playing song(fourChannels().cell(0, 0, 0, 0, 0, 0xF, 0x00));
    song.tickToFirstRow();
    player.currentTick = std::numeric_limits<int32_t>::max() - 1;
    song.tick(3);
    EXPECT_EQ(player.currentTick, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(player.lastRead.count, 1u);
}

// play starts every song at tempo 125 and speed 6, resets the channels, and keeps loopRow.
TEST(SongPlay, SetsThePlayerFromTheSong) {
    Loaded loaded = loadMod(fourChannels({0, 1, 2}).cell(0, 0, 0, 1, 428, 0xF, 0x40));
    ASSERT_EQ(loaded.result, SND_OK);
    Song& song = *loaded.song;
    Player::play(song);
    for (int k = 0; k < 6; ++k)
        Player::tick();
    ASSERT_EQ(player.tempo, 0x40);
    player.channels[0].vibratoPos = 9;
    player.loopRow = 20;
    song.pans[2] = 11;
    Player::play(song);
    EXPECT_EQ(player.tempo, 125);
    EXPECT_EQ(player.speed, 6);
    EXPECT_EQ(player.currentTick, 0);
    EXPECT_EQ(int(player.row), 0);
    EXPECT_EQ(int(player.position), 0);
    EXPECT_EQ(int(player.songLength), 3);
    EXPECT_EQ(player.channelCount, 4);
    EXPECT_EQ(player.sampleCount, 31);
    EXPECT_EQ(int(player.masterVolume), 255);
    EXPECT_EQ(player.loopRow, 20);
    EXPECT_EQ(player.channels[0].vibratoPos, 0);
    EXPECT_EQ(player.channels[0].period, 0);
    EXPECT_EQ(player.channels[2].pan, 11);
    EXPECT_EQ(song.playing, 1);
    song.stop();
    EXPECT_EQ(song.playing, 0);
    EXPECT_EQ(player.tempo, 125); // stop leaves the Player alone
}

TEST(SongPlay, TakesAtMostThePlayersChannelsAndOrders) {
    Loaded loaded = loadMod(fourChannels());
    ASSERT_EQ(loaded.result, SND_OK);
    Song& song = *loaded.song;
    song.channelCount = 40;
    song.songLength = 300;
    Player::play(song);
    EXPECT_EQ(player.channelCount, 32);
    EXPECT_EQ(int(player.songLength), MAX_SONG_ORDERS);
    song.stop();
}

TEST(SongMasterVolume, ReachesThePlayerOnlyWhilePlaying) {
    struct Case {
        int volume;
        bool accepted;
    } cases[] = {{0, true}, {255, true}, {128, true}, {256, false}, {-1, false}, {1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        Loaded loaded = loadMod(fourChannels());
        ASSERT_EQ(loaded.result, SND_OK);
        Song& song = *loaded.song;
        song.masterVolume = 50;
        Player::play(song);
        song.setMasterVolume(c.volume);
        EXPECT_EQ(song.getMasterVolume(), c.accepted ? c.volume : 50);
        EXPECT_EQ(int(player.masterVolume), c.accepted ? c.volume : 50);
        song.stop();
        song.setMasterVolume(7);
        EXPECT_EQ(song.getMasterVolume(), 7);
        EXPECT_EQ(int(player.masterVolume), c.accepted ? c.volume : 50);
    }
}

} // namespace
} // namespace gf1::test

// Row decoding and triggering: samples and notes of a cell, retrigger, note delay, sample offset.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using Ticks = std::vector<int>;

DsmWriter twoSamples() {
    DsmWriter dsm(4, 2);
    dsm.sample(1, {.data = {0, 0}, .finetune = 0, .volume = 48});
    dsm.sample(2, {.data = {0, 0}, .finetune = 3, .volume = 30});
    return dsm;
}

// A sample number alone resets the volume and changes sample and finetune without a trigger.
TEST(RowDecode, SampleWithoutNoteDoesNotTrigger) {
    DsmWriter dsm = twoSamples();
    dsm.cell(0, 0, 0, {1, noteCode(24), 0, 0}).cell(0, 1, 0, {0, 0, 0x0C, 0x10});
    dsm.cell(0, 2, 0, {2, 0, 0, 0});
    Playing song(dsm);
    EXPECT_EQ(song.recordTriggers(0, 6 + 11),
              (Ticks{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Channel& channel = song.channel(0);
    ASSERT_EQ(channel.volume, 16);
    song.tick(1);
    EXPECT_EQ(channel.trigger, 0);
    EXPECT_EQ(channel.volume, 30);
    EXPECT_EQ(channel.outVolume, 30);
    EXPECT_EQ(channel.sample, 1);
    EXPECT_EQ(channel.finetuneBase, 180);
    EXPECT_EQ(channel.period, 428);
}

TEST(RowDecode, WhichNotesPlay) {
    struct Case {
        const char* name;
        PatternCell second; // after note 24 of sample 1
        int trigger, sample, volume, period;
    } cases[] = {
        {"sample 0 keeps sample, volume, finetune", {0, noteCode(36), 0, 0}, 1, 1, 30, 209},
        {"sample above the count is ignored", {3, noteCode(36), 0, 0}, 1, 1, 30, 209},
        {"sample 2 brings its finetune", {2, noteCode(36), 0, 0}, 1, 1, 30, 209},
        {"code 1 is no note", {0, 1, 0, 0}, 0, 1, 30, 419},
        {"code 122 is no note", {0, 122, 0, 0}, 0, 1, 30, 419},
        {"code 255 is no note", {0, 255, 0, 0}, 0, 1, 30, 419},
        {"code 121 is note 59", {0, 121, 0, 0}, 1, 1, 30, 55},
        {"code 3 is note 0", {0, 3, 0, 0}, 1, 1, 30, 1676},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DsmWriter dsm = twoSamples();
        dsm.cell(0, 0, 0, {2, noteCode(24), 0, 0}).cell(0, 1, 0, c.second);
        Playing song(dsm);
        song.tickToFirstRow();
        ASSERT_EQ(song.channel(0).period, 419);
        song.channel(0).trigger = 0;
        song.tick(6);
        EXPECT_EQ(song.channel(0).trigger, c.trigger);
        EXPECT_EQ(song.channel(0).sample, c.sample);
        EXPECT_EQ(song.channel(0).volume, c.volume);
        EXPECT_EQ(song.channel(0).period, c.period);
        EXPECT_EQ(song.channel(0).outPeriod, c.period);
    }
}

// The countdown runs on across rows: E94 triggers every fourth tick, whatever the row.
TEST(Retrigger, RhythmRunsAcrossRows) {
    struct Case {
        int param;
        Ticks triggers;
    } cases[] = {
        {0x93, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}},
        {0x94, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {0x90, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        DsmWriter dsm = twoSamples();
        dsm.cell(0, 0, 0, {1, noteCode(24), 0x0E, uint8_t(c.param)});
        dsm.cell(0, 1, 0, {0, 0, 0x0E, uint8_t(c.param)});
        Playing song(dsm);
        song.tickBeforeFirstRow();
        EXPECT_EQ(song.recordTriggers(0, 12), c.triggers);
    }
}

// E90 leaves the countdown alone, so an E9y on the next row starts its rhythm on that row's
// first tick, as if the E90 had not been there; and a countdown left running by an earlier
// E9y goes on after an E90 row where it stopped.
TEST(Retrigger, E90LeavesTheCountdownAlone) {
    DsmWriter dsm = twoSamples();
    dsm.cell(0, 0, 0, {1, noteCode(24), 0x0E, 0x90});
    dsm.cell(0, 1, 0, {0, 0, 0x0E, 0x92});
    Playing song(dsm);
    song.tickBeforeFirstRow();
    EXPECT_EQ(song.recordTriggers(0, 12), (Ticks{1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0}));

    DsmWriter running = twoSamples();
    running.cell(0, 0, 0, {1, noteCode(24), 0x0E, 0x94});
    running.cell(0, 1, 0, {0, 0, 0x0E, 0x90});
    running.cell(0, 2, 0, {0, 0, 0x0E, 0x94});
    Playing resumed(running);
    resumed.tickBeforeFirstRow();
    EXPECT_EQ(resumed.recordTriggers(0, 18),
              (Ticks{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

// The note's period and volume are set on tick 0, but the trigger waits for tick y; on the
// other ticks note delay clears it.
TEST(NoteDelay, TriggerOnlyOnTickY) {
    struct Case {
        int param;
        Ticks triggers;
    } cases[] = {{0xD3, {0, 0, 0, 1, 0, 0}},
                 {0xD0, {1, 0, 0, 0, 0, 0}},
                 {0xD6, {0, 0, 0, 0, 0, 0}},
                 {0xDF, {0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        DsmWriter dsm = twoSamples();
        dsm.cell(0, 0, 0, {1, noteCode(24), 0x0E, uint8_t(c.param)});
        Playing song(dsm);
        song.tickBeforeFirstRow();
        Ticks periods;
        EXPECT_EQ(song.record(6,
                              [&] {
                                  periods.push_back(song.channel(0).period);
                                  return int(song.channel(0).trigger);
                              }),
                  c.triggers);
        EXPECT_EQ(periods, Ticks(6, 428));
        EXPECT_EQ(song.channel(0).volume, 48);
    }
}

TEST(NoteDelay, FiresAgainInEachRepeatOfADelayedRow) {
    DsmWriter dsm = twoSamples();
    dsm.cell(0, 0, 0, {1, noteCode(24), 0x0E, 0xD2}).cell(0, 0, 1, {0, 0, 0x0E, 0xE1});
    Playing song(dsm);
    song.tickBeforeFirstRow();
    EXPECT_EQ(song.recordTriggers(0, 12), (Ticks{0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

// The offset lasts one row; 0x20..0x2F also set the volume 4..64 from the effect number.
TEST(SampleOffset, LastsOneRow) {
    struct Case {
        int effect, param, offset, volume;
    } cases[] = {{0x09, 0x12, 0x1200, 48},
                 {0x09, 0xFF, 0xFF00, 48},
                 {0x20, 0x02, 0x200, 4},
                 {0x27, 0x00, 0, 32},
                 {0x2F, 0x80, 0x8000, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        DsmWriter dsm = twoSamples();
        dsm.cell(0, 0, 0, {1, noteCode(24), uint8_t(c.effect), uint8_t(c.param)});
        Playing song(dsm);
        song.tickToFirstRow();
        EXPECT_EQ(song.channel(0).sampleOffset, c.offset);
        EXPECT_EQ(song.channel(0).volume, c.volume);
        EXPECT_EQ(song.channel(0).outVolume, c.volume);
        EXPECT_EQ(song.channel(0).trigger, 1);
        song.tick(6);
        EXPECT_EQ(song.channel(0).sampleOffset, 0);
    }
}

} // namespace
} // namespace gf1::test

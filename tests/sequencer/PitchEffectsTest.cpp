// Pitch effects tick by tick: arpeggio, slides, tone portamento, vibrato, finetune.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using Ticks = std::vector<int>;

ModWriter oneSample(int finetune = 0) {
    ModWriter mod(4);
    mod.sample(1, {.data = {0, 0}, .finetune = finetune, .volume = 48});
    return mod;
}

DsmWriter oneDsmSample(int finetune = 0) {
    DsmWriter dsm(4, 1);
    dsm.sample(1, {.data = {0, 0}, .finetune = finetune, .volume = 48});
    return dsm;
}

Ticks outPeriods(Playing& song, int ticks) {
    return song.record(ticks, [] { return player.channels[0].outPeriod; });
}

Ticks periods(Playing& song, int ticks) {
    return song.record(ticks, [] { return player.channels[0].period; });
}

// The base note only on tick 0; ticks 3, 6, ... keep the note of the tick before.
TEST(Arpeggio, NotesOfTheRowByTick) {
    struct Case {
        int period, param;
        Ticks out;
    } cases[] = {
        {428, 0x37, {428, 360, 285, 285, 360, 285}},
        {428, 0x00, {428, 428, 428, 428, 428, 428}},
        {80, 0x0F, {80, 80, 56, 56, 80, 56}}, // note 53 + 15 stays on the row's last note
        {1712, 0xC0, {1712, 856, 1712, 1712, 856, 1712}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Playing song(oneSample().cell(0, 0, 0, 1, c.period, 0x0, c.param));
        song.tickBeforeFirstRow();
        EXPECT_EQ(outPeriods(song, 6), c.out);
        EXPECT_EQ(song.channel(0).period, c.period);
    }
}

// Six steps per row at speed 6, tick 0 included; each slide clamps only in its own direction.
TEST(Portamento, SlidesAndTheirLimits) {
    struct Case {
        const char* name;
        int period, effect, param;
        Ticks periods;
    } cases[] = {
        {"1 by 2", 428, 0x1, 2, {426, 424, 422, 420, 418, 416}},
        {"1 stops at 113", 120, 0x1, 3, {117, 114, 113, 113, 113, 113}},
        {"1 leaves a low note's period", 1016, 0x1, 1, {1015, 1014, 1013, 1012, 1011, 1010}},
        {"2 pulls a low note to 856", 1016, 0x2, 1, {856, 856, 856, 856, 856, 856}},
        {"2 by 16", 428, 0x2, 16, {444, 460, 476, 492, 508, 524}},
        {"E1 once per row", 428, 0xE, 0x12, {426, 426, 426, 426, 426, 426}},
        {"E2 to 856", 1016, 0xE, 0x2F, {856, 856, 856, 856, 856, 856}},
        {"E1 stops at 113", 113, 0xE, 0x1F, {113, 113, 113, 113, 113, 113}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playing song(oneSample().cell(0, 0, 0, 1, c.period, c.effect, c.param));
        song.tickBeforeFirstRow();
        Ticks out = song.record(6, [] {
            EXPECT_EQ(player.channels[0].outPeriod, player.channels[0].period);
            return player.channels[0].period;
        });
        EXPECT_EQ(out, c.periods);
    }
}

// The DSM slides reach the whole table: 54..1814.
TEST(Portamento, WideSlidesOfDsmSongs) {
    struct Case {
        const char* name;
        int finetune, note, effect, param;
        Ticks periods;
    } cases[] = {
        {"0x12 by 4", 0, 9, 0x12, 4, {1020, 1024, 1028, 1032, 1036, 1040}},
        {"0x12 at 1814", 8, 0, 0x12, 4, {1814, 1814, 1814, 1814, 1814, 1814}},
        {"0x11 to 54", 0, 59, 0x11, 1, {55, 54, 54, 54, 54, 54}},
        {"83: up by y once", 0, 24, 0x08, 0x35, {423, 423, 423, 423, 423, 423}},
        {"84: down by y once", 0, 24, 0x08, 0x4F, {443, 443, 443, 443, 443, 443}},
        {"84 stops at 1814", 8, 0, 0x08, 0x4F, {1814, 1814, 1814, 1814, 1814, 1814}},
        {"83 stops at 54", 0, 59, 0x08, 0x3F, {54, 54, 54, 54, 54, 54}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DsmWriter dsm = oneDsmSample(c.finetune);
        dsm.cell(0, 0, 0, {1, noteCode(c.note), uint8_t(c.effect), uint8_t(c.param)});
        Playing song(dsm);
        song.tickBeforeFirstRow();
        EXPECT_EQ(periods(song, 6), c.periods);
        EXPECT_EQ(song.channel(0).outPeriod, song.channel(0).period);
    }
}

// A note under effect 3 or 5 is a target: no trigger, and the sounding period slides to it.
TEST(TonePortamento, SlidesToTheTargetAndStops) {
    struct Case {
        const char* name;
        int from, to, param;
        Ticks periods;
    } cases[] = {
        {"up by 5", 428, 404, 5, {423, 418, 413, 408, 404, 404}},
        {"down by 10", 404, 428, 10, {414, 424, 428, 428, 428, 428}},
        {"speed 0 after reset", 428, 404, 0, {428, 428, 428, 428, 428, 428}},
        {"target equals the period", 428, 428, 8, {428, 428, 428, 428, 428, 428}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playing song(oneSample().cell(0, 0, 0, 1, c.from).cell(0, 1, 0, 1, c.to, 0x3, c.param));
        song.tickToFirstRow();
        song.channel(0).trigger = 0;
        song.tick(5);
        EXPECT_EQ(periods(song, 6), c.periods);
        EXPECT_EQ(song.channel(0).trigger, 0);
        EXPECT_EQ(song.channel(0).note, 24 + (c.from == 404 ? 1 : 0));
    }
}

// From a channel that never played, the period rises from 0; effect 5 keeps the speed of 3 and
// a row without 3 or 5 pauses the slide.
TEST(TonePortamento, MemoryAndPause) {
    ModWriter mod = oneSample();
    mod.cell(0, 0, 0, 1, 428, 0x3, 0x20);
    mod.cell(0, 1, 0, 0, 0, 0x0, 0x00);
    mod.cell(0, 2, 0, 0, 0, 0x5, 0x01);
    Playing song(mod);
    song.tickBeforeFirstRow();
    EXPECT_EQ(periods(song, 6), (Ticks{32, 64, 96, 128, 160, 192}));
    EXPECT_EQ(song.channel(0).trigger, 0);
    EXPECT_EQ(periods(song, 6), (Ticks{192, 192, 192, 192, 192, 192}));
    EXPECT_EQ(song.channel(0).portaTarget, 428);
    Ticks volumes;
    EXPECT_EQ(song.record(6,
                          [&] {
                              volumes.push_back(song.channel(0).volume);
                              return song.channel(0).period;
                          }),
              (Ticks{224, 256, 288, 320, 352, 384}));
    EXPECT_EQ(volumes, (Ticks{47, 46, 45, 44, 43, 42}));
}

// With glissando the output rounds to the nearest table note at or above the sliding pitch.
TEST(TonePortamento, GlissandoRoundsTheOutput) {
    ModWriter mod = oneSample();
    mod.cell(0, 0, 0, 1, 428, 0xE, 0x31).cell(0, 1, 0, 1, 360, 0x3, 12);
    Playing song(mod);
    song.tickToFirstRow();
    song.tick(5);
    Ticks out;
    EXPECT_EQ(song.record(6,
                          [&] {
                              out.push_back(song.channel(0).outPeriod);
                              return song.channel(0).period;
                          }),
              (Ticks{416, 404, 392, 380, 368, 360}));
    EXPECT_EQ(out, (Ticks{404, 404, 381, 360, 360, 360}));
}

// Sine vibrato of speed 4, depth 8 on 428: positions 0, 16, 32, ...; rows without parameters
// go on with the remembered ones.
TEST(Vibrato, WaveformsByTick) {
    struct Case {
        const char* name;
        int waveform;
        Ticks out;
    } cases[] = {
        {"sine",
         0x0,
         {428, 434, 439, 442, 443, 442, 439, 434, 428, 422, 417, 414, 413, 414, 417, 422}},
        {"ramp",
         0x1,
         {428, 430, 432, 434, 436, 438, 440, 442, 413, 415, 417, 419, 421, 423, 425, 427}},
        {"square",
         0x2,
         {443, 443, 443, 443, 443, 443, 443, 443, 413, 413, 413, 413, 413, 413, 413, 413}},
        {"value 3 plays the square",
         0x3,
         {443, 443, 443, 443, 443, 443, 443, 443, 413, 413, 413, 413, 413, 413, 413, 413}},
        {"upper bits ignored",
         0x5,
         {428, 430, 432, 434, 436, 438, 440, 442, 413, 415, 417, 419, 421, 423, 425, 427}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModWriter mod = oneSample();
        mod.cell(0, 0, 0, 1, 428, 0xE, 0x40 | c.waveform);
        mod.cell(0, 1, 0, 0, 0, 0x4, 0x48).cell(0, 2, 0, 0, 0, 0x4, 0x00);
        mod.cell(0, 3, 0, 0, 0, 0x4, 0x00);
        Playing song(mod);
        song.tick(6 + 5);
        Ticks out = outPeriods(song, 18);
        out.resize(16);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(song.channel(0).period, 428);
    }
}

// The position is never reset by a row or a note: the next vibrato row goes on where it was.
TEST(Vibrato, PositionRunsOnAcrossNotesAndEffect6KeepsItsMemory) {
    ModWriter mod = oneSample();
    mod.cell(0, 0, 0, 1, 428, 0x4, 0x48);
    mod.cell(0, 1, 0, 1, 428, 0x0, 0x00);
    mod.cell(0, 2, 0, 0, 0, 0x6, 0x01);
    Playing song(mod);
    song.tickBeforeFirstRow();
    EXPECT_EQ(outPeriods(song, 6), (Ticks{428, 434, 439, 442, 443, 442}));
    EXPECT_EQ(outPeriods(song, 6), (Ticks{428, 428, 428, 428, 428, 428}));
    Ticks volumes;
    EXPECT_EQ(song.record(6,
                          [&] {
                              volumes.push_back(song.channel(0).volume);
                              return song.channel(0).outPeriod;
                          }),
              (Ticks{439, 434, 428, 422, 417, 414}));
    EXPECT_EQ(volumes, (Ticks{47, 46, 45, 44, 43, 42}));
}

// E5F after note 24 in row 0: period 431 (row 15); the sample keeps row 15 for later notes on
// any channel.
TEST(Finetune, SetFinetuneRewritesTheChannelAndTheSample) {
    ModWriter mod = oneSample();
    mod.cell(0, 0, 0, 1, 428).cell(0, 1, 0, 0, 0, 0xE, 0x5F);
    mod.cell(0, 2, 1, 1, 428).cell(0, 3, 2, 1, 214, 0x3, 0x01);
    Playing song(mod);
    song.tick(6 + 6);
    EXPECT_EQ(song.channel(0).period, 431);
    EXPECT_EQ(song.channel(0).outPeriod, 431);
    EXPECT_EQ(song.channel(0).finetuneBase, 900);
    EXPECT_EQ(song.song().samples[0].finetuneBase, 900);
    song.tick(6);
    EXPECT_EQ(song.channel(1).period, 431);
    song.tick(6);
    EXPECT_EQ(song.channel(2).portaTarget, 216);
}

// The recomputed period comes from the last triggered note, not from a portamento target.
TEST(Finetune, SetFinetuneUsesTheLastTriggeredNote) {
    ModWriter mod = oneSample();
    mod.cell(0, 0, 0, 1, 428).cell(0, 1, 0, 1, 214, 0x3, 0x00).cell(0, 2, 0, 0, 0, 0xE, 0x58);
    Playing song(mod);
    song.tick(6 + 6 + 6);
    EXPECT_EQ(song.channel(0).note, 24);
    EXPECT_EQ(song.channel(0).period, 453); // row 8, note 24
}

TEST(Finetune, RowsOfTheTable) {
    struct Case {
        int finetune, note, period;
    } cases[] = {{8, 1, 1712}, {8, 0, 1814}, {15, 24, 431}, {7, 59, 54}, {0, 59, 56}, {1, 0, 1700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finetune << " " << c.note);
        DsmWriter dsm = oneDsmSample(c.finetune);
        dsm.cell(0, 0, 0, {1, noteCode(c.note), 0, 0});
        Playing song(dsm);
        song.tickToFirstRow();
        EXPECT_EQ(song.channel(0).period, c.period);
    }
}

// A DSM song may have no samples at all: nothing triggers and E5 finds no sample to change.
TEST(Finetune, SongWithoutSamplesIgnoresNotesAndFinetune) {
    DsmWriter dsm(4, 0);
    dsm.cell(0, 0, 0, {1, noteCode(24), 0, 0}).cell(0, 1, 0, {0, 0, 0xE, 0x5F});
    Playing song(dsm);
    song.tick(6 + 6);
    EXPECT_EQ(song.channel(0).trigger, 0);
    EXPECT_EQ(song.channel(0).period, 0);
    EXPECT_EQ(song.channel(0).finetuneBase, 0);
}

} // namespace
} // namespace gf1::test

// Volume and pan effects tick by tick: slides, tremolo, set volume, note cut, circle position.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using Ticks = std::vector<int>;

ModWriter oneSample(int volume) {
    ModWriter mod(4);
    mod.sample(1, {.data = {0, 0}, .volume = volume});
    return mod;
}

Ticks volumes(Playing& song, int ticks) {
    return song.record(ticks, [] { return int(player.channels[0].volume); });
}

Ticks outVolumes(Playing& song, int ticks) {
    return song.record(ticks, [] { return int(player.channels[0].outVolume); });
}

// Both nibbles apply on every tick of the row, tick 0 included.
TEST(VolumeSlide, StepsByTick) {
    struct Case {
        int start, param;
        Ticks volumes;
    } cases[] = {
        {32, 0x10, {33, 34, 35, 36, 37, 38}}, {32, 0x11, {32, 32, 32, 32, 32, 32}},
        {32, 0x35, {30, 28, 26, 24, 22, 20}}, {10, 0x0F, {0, 0, 0, 0, 0, 0}},
        {60, 0xF0, {64, 64, 64, 64, 64, 64}}, {3, 0x02, {1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Playing song(oneSample(c.start).cell(0, 0, 0, 1, 428, 0xA, c.param));
        song.tickBeforeFirstRow();
        Ticks out = song.record(6, [] {
            EXPECT_EQ(player.channels[0].outVolume, player.channels[0].volume);
            return int(player.channels[0].volume);
        });
        EXPECT_EQ(out, c.volumes);
    }
}

// Tremolo of speed 4, depth 8 on volume 40: the output clamps at 64 and 0, the volume stays.
TEST(Tremolo, WaveformsByTick) {
    struct Case {
        const char* name;
        int waveform;
        Ticks out;
    } cases[] = {
        {"sine", 0x0, {40, 52, 62, 64, 64, 64, 62, 52, 40, 28, 18, 11, 9, 11, 18, 28}},
        {"square", 0x2, {64, 64, 64, 64, 64, 64, 64, 64, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"ramp", 0x1, {40, 44, 48, 52, 56, 60, 64, 64, 9, 13, 17, 21, 25, 29, 33, 37}},
        // 3 has no wave of its own: the square.
        {"3", 0x3, {64, 64, 64, 64, 64, 64, 64, 64, 9, 9, 9, 9, 9, 9, 9, 9}},
        // Only the two low bits choose the wave: 4 (no retrigger) is the sine, 7 the square.
        {"4", 0x4, {40, 52, 62, 64, 64, 64, 62, 52, 40, 28, 18, 11, 9, 11, 18, 28}},
        {"7", 0x7, {64, 64, 64, 64, 64, 64, 64, 64, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModWriter mod = oneSample(40);
        mod.cell(0, 0, 0, 1, 428, 0xE, 0x70 | c.waveform);
        mod.cell(0, 1, 0, 0, 0, 0x7, 0x48).cell(0, 2, 0, 0, 0, 0x7, 0x00);
        mod.cell(0, 3, 0, 0, 0, 0x7, 0x00);
        Playing song(mod);
        song.tick(6 + 5);
        Ticks out = outVolumes(song, 18);
        out.resize(16);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(song.channel(0).volume, 40);
        EXPECT_EQ(song.channel(0).outPeriod, 428);
    }
}

// Row actions: they act once, on the row's first tick.
TEST(SetVolume, SetAndFineSteps) {
    struct Case {
        const char* name;
        int start, effect, param, volume;
    } cases[] = {
        {"C 0x20", 48, 0xC, 0x20, 32},    {"C 0x50", 48, 0xC, 0x50, 64},
        {"C 0x90", 48, 0xC, 0x90, 64},    {"C 0", 48, 0xC, 0x00, 0},
        {"EA5 on 62", 62, 0xE, 0xA5, 64}, {"EA3 on 10", 10, 0xE, 0xA3, 13},
        {"EB5 on 3", 3, 0xE, 0xB5, 0},    {"EB3 on 10", 10, 0xE, 0xB3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sample's default volume is set first, then the effect overrides it on the same tick.
        Playing song(oneSample(c.start).cell(0, 0, 0, 1, 428, c.effect, c.param));
        song.tickBeforeFirstRow();
        EXPECT_EQ(outVolumes(song, 6), Ticks(6, c.volume));
        EXPECT_EQ(song.channel(0).volume, c.volume);
    }
}

TEST(NoteCut, SilencesFromTickY) {
    struct Case {
        int param;
        Ticks out;
    } cases[] = {{0xC0, {0, 0, 0, 0, 0, 0}},
                 {0xC3, {48, 48, 48, 0, 0, 0}},
                 {0xC6, {48, 48, 48, 48, 48, 48}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Playing song(oneSample(48).cell(0, 0, 0, 1, 428, 0xE, c.param));
        song.tickBeforeFirstRow();
        EXPECT_EQ(outVolumes(song, 6), c.out);
    }
}

// DSM sub-commands 81 (every tick) and 82 (once) raise the volume up to the sample's default.
TEST(SampleVolumeUp, RisesToTheSampleDefault) {
    struct Case {
        const char* name;
        int start, param;
        Ticks volumes;
    } cases[] = {
        {"81 by 3", 16, 0x13, {19, 22, 25, 28, 31, 34}},
        {"81 by 15", 16, 0x1F, {31, 40, 40, 40, 40, 40}},
        {"82 by 5", 16, 0x25, {21, 21, 21, 21, 21, 21}},
        {"82 above the default", 63, 0x21, {40, 40, 40, 40, 40, 40}},
        {"85 does nothing", 16, 0x55, {16, 16, 16, 16, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DsmWriter dsm(4, 1);
        dsm.sample(1, {.data = {0, 0}, .volume = 40});
        dsm.cell(0, 0, 0, {1, noteCode(24), 0x0C, uint8_t(c.start)});
        dsm.cell(0, 1, 0, {0, 0, 0x08, uint8_t(c.param)});
        Playing song(dsm);
        song.tick(6 + 5);
        EXPECT_EQ(volumes(song, 6), c.volumes);
        EXPECT_EQ(song.channel(0).outVolume, song.channel(0).volume);
    }
}

// Effect 8 is pan by the high nibble in MOD songs and sub-command 80 in DSM songs; E8 is pan by
// the low nibble in both.
TEST(Pan, SetPanByEffectSet) {
    struct Case {
        const char* name;
        int effectSet, effect, param, pan;
    } cases[] = {
        {"MOD 8 0xA0", 0, 0x8, 0xA0, 10},
        {"MOD 8 0x8F", 0, 0x8, 0x8F, 8},
        {"DSM 80", 1, 0x8, 0x0B, 11},
        {"DSM 8F", 1, 0x8, 0xF3, 7},
        {"E8", 0, 0xE, 0x8D, 13},
        {"E8 in DSM", 1, 0xE, 0x82, 2},
        {"unknown effect set", 2, 0x8, 0xA3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DsmWriter dsm(4, 1);
        dsm.pan(0, 7).cell(0, 0, 0, {0, 0, uint8_t(c.effect), uint8_t(c.param)});
        Playing song(dsm);
        player.effectSet = c.effectSet;
        song.tickToFirstRow();
        EXPECT_EQ(song.channel(0).pan, c.pan);
    }
}

// Effect 0x13 walks pan and volume around one closed path as the parameter runs 0..255.
TEST(CirclePosition, PanAndVolumeFromTheParameter) {
    struct Case {
        int param, pan, volume;
    } cases[] = {{0x00, 7, 64}, {0x3F, 14, 33}, {0x40, 15, 32}, {0x7F, 8, 1},
                 {0x80, 8, 1},  {0xBF, 1, 32},  {0xC0, 0, 32},  {0xFF, 7, 63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        DsmWriter dsm(4, 1);
        dsm.cell(0, 0, 0, {1, noteCode(24), 0x13, uint8_t(c.param)});
        Playing song(dsm);
        song.tickToFirstRow();
        EXPECT_EQ(song.channel(0).pan, c.pan);
        EXPECT_EQ(song.channel(0).volume, c.volume);
        EXPECT_EQ(song.channel(0).outVolume, c.volume);
    }
}

} // namespace
} // namespace gf1::test

// 15-sample MODs play with the MOD effects, but F knew only the speed in the Soundtrackers.
#include "SequencerHarness.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

TEST(SoundtrackerSpeed, FSetsOnlyTheSpeed) {
    struct Case {
        int param, speed, tempo;
    } cases[] = {{0x03, 3, 125}, {0x20, 32, 125}, {0x7D, 125, 125}, {0x00, 6, 125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        ModWriter mod(4);
        mod.sample(1, {.data = {0, 0}}).cell(0, 0, 0, 1, 428, 0xF, c.param);
        Playing song(loadStkBytes(soundtrackerBytes(mod)));
        song.tickToFirstRow();
        EXPECT_EQ(player.speed, c.speed);
        EXPECT_EQ(player.tempo, c.tempo);
        EXPECT_EQ(player.tempoChanged, 0);
        EXPECT_EQ(player.pitchInHertz, 0);
    }
}

// The rest is MOD: notes and a volume slide as in a 31-sample file.
TEST(SoundtrackerSpeed, OtherEffectsAreMods) {
    ModWriter mod(4);
    mod.sample(1, {.data = {0, 0}, .volume = 32}).cell(0, 0, 0, 1, 428, 0xA, 0x10);
    Playing song(loadStkBytes(soundtrackerBytes(mod)));
    song.tickToFirstRow();
    EXPECT_EQ(song.channel(0).period, 428);
    EXPECT_EQ(song.channel(0).trigger, 1);
    song.tick(5);
    EXPECT_EQ(song.channel(0).volume, 38);
}

} // namespace
} // namespace gf1::test

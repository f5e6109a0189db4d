// IT songs on the card: the pool of voices prepareSong gives them, single samples beside them,
// sustain loops that the running voice leaves at the note off, and voices left to rest.
#include "CardRig.h"
#include "TraceText.h"

#include "sequencer/Player.h"
#include "support/ItWriter.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <set>

namespace gf1::test {
namespace {

constexpr int C5 = 60;

ItSampleData tone(int frames) {
    ItSampleData s;
    for (int i = 0; i < frames; ++i)
        s.values.push_back((i % 32) * 6 - 96);
    s.loopKind = 1;
    s.loopEnd = frames;
    return s;
}

ItWriter song(int channels, int newNoteAction) {
    ItInstrumentData instrument;
    instrument.newNoteAction = newNoteAction;
    ItWriter writer;
    writer.flags(0x0D).sample(1, tone(256)).instrument(1, instrument).tempo(1, 125);
    for (int c = 0; c < channels; ++c)
        writer.cell(0, 0, c, {C5, 1, -1, -1, 0}).cell(0, 1, c, {C5 + 5, 1, -1, -1, 0});
    return writer;
}

uint64_t ticks(const CardRig& rig, int n) {
    return uint64_t(rig.frameRateHz() / 50 * n);
}

// One voice per channel where no note outlives its channel; a pool with room for background
// notes otherwise, taking the voices the card's minimum of 14 adds; extra voices stay above it
// for single samples; a limit caps the pool.
TEST(ItOnTheCard, PoolSizes) {
    struct Case {
        int channels, action, extra, limit;
        int pool, voiceCount;
    } cases[] = {
        {3, IT_NNA_CUT, 0, 0, 3, 14},        {3, IT_NNA_CONTINUE, 0, 0, 14, 14},
        {3, IT_NNA_CONTINUE, 2, 0, 12, 14},  {3, IT_NNA_CONTINUE, 0, 5, 5, 14},
        {16, IT_NNA_CONTINUE, 4, 0, 28, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels * 100 + c.action * 10 + c.extra);
        CardRig rig;
        rig.trace().setRecording(false);
        Loaded loaded = loadIt(song(c.channels, c.action));
        ASSERT_EQ(loaded.result, SND_OK);
        rig.device().songVoiceLimit = c.limit;
        ASSERT_EQ(rig.device().prepareSong(*loaded.song, c.extra), SND_OK);
        rig.device().startSong(*loaded.song);
        EXPECT_EQ(player.voices.count, c.pool);
        EXPECT_EQ(rig.device().voiceCount, c.voiceCount);
        EXPECT_EQ(rig.device().allocVoice(), c.pool < c.voiceCount ? c.pool : -1);
        rig.device().stopSong(*loaded.song);
        rig.device().freeSong(*loaded.song);
    }
}

// A sample played on an extra voice beside the song is left alone by the song's updates (but
// for the settling of its own volume ramp, which every ramp gets).
TEST(ItOnTheCard, ASampleBesideTheSong) {
    CardRig rig;
    Loaded loaded = loadIt(song(3, IT_NNA_CONTINUE));
    ASSERT_EQ(loaded.result, SND_OK);
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 1), SND_OK);
    rig.device().startSong(*loaded.song);
    const int voice = rig.device().allocVoice();
    ASSERT_EQ(voice, 13);
    loaded.song->samples[0].period = 428;
    loaded.song->samples[0].volume = 64;
    rig.device().playSample(voice, 3, loaded.song->samples[0]);
    rig.trace().clear();
    rig.run(ticks(rig, 10));
    for (const RegisterWrite& w : registerWrites(rig.trace().take())) {
        const bool settles = w.reg == 0x09 && w.value == GusDevice::volumeTable[64];
        EXPECT_TRUE(w.voice != voice || settles) << describe(w);
    }
    EXPECT_TRUE(rig.cardVoice(uint32_t(voice)).moving());
    rig.device().stopSong(*loaded.song);
    rig.device().freeSong(*loaded.song);
}

// The voice loops in the sustain loop while the key is down; at the note off it goes on, not
// started again, into the sample's own loop.
TEST(ItOnTheCard, SustainLoopThenTheSamplesLoop) {
    ItInstrumentData instrument;
    instrument.fadeout = 1;
    ItSampleData s = tone(1000);
    s.loopBegin = 500;
    s.sustainKind = 1;
    s.sustainBegin = 100;
    s.sustainEnd = 300;
    ItWriter writer;
    writer.flags(0x0D).sample(1, s).instrument(1, instrument).tempo(3, 125);
    writer.cell(0, 0, 0, {C5, 1, -1, -1, 0}).cell(0, 2, 0, {255, -1, -1, -1, 0});
    Loaded loaded = loadIt(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    CardRig rig;
    rig.trace().setRecording(false);
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    const uint32_t base = loaded.song->samples[0].cardAddress;
    rig.device().startSong(*loaded.song);
    rig.run(ticks(rig, 4));
    const Voice& voice = rig.cardVoice(0);
    EXPECT_EQ(voice.start >> 9, base + 100);
    EXPECT_EQ(voice.end >> 9, base + 300);
    EXPECT_GE(voice.position >> 9, base + 100);
    EXPECT_LT(voice.position >> 9, base + 300);
    rig.trace().setRecording(true);
    rig.run(ticks(rig, 4)); // past the note off on row 2
    EXPECT_EQ(voice.start >> 9, base + 500);
    EXPECT_EQ(voice.end >> 9, base + 1000);
    EXPECT_TRUE(voice.moving());
    for (const RegisterWrite& w : registerWrites(rig.trace().take()))
        EXPECT_FALSE(w.voice == 0 && (w.reg == 0x0A || w.reg == 0x0B)) << describe(w);
    rig.device().stopSong(*loaded.song);
    rig.device().freeSong(*loaded.song);
}

// A sample the card holds at half its rate loops in its sustain loop at half the offsets.
TEST(ItOnTheCard, SustainLoopOfASampleHeldAtHalfRate) {
    ItSampleData s = tone(300000); // 8-bit, more than a 256 KB card: the card halves its rate
    s.sustainKind = 1;
    s.sustainBegin = 100000;
    s.sustainEnd = 200000;
    ItWriter writer;
    writer.flags(0x09).sample(1, s).tempo(3, 125).cell(0, 0, 0, {C5, 1, -1, -1, 0});
    Loaded loaded = loadIt(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    CardRig rig(CardConfig{.memoryKb = 256});
    rig.trace().setRecording(false);
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    const Sample& held = loaded.song->samples[0];
    ASSERT_EQ(held.rateShift, 1);
    const uint32_t base = held.cardAddress;
    rig.device().startSong(*loaded.song);
    rig.run(ticks(rig, 2));
    EXPECT_EQ(rig.cardVoice(0).start >> 9, base + 50000);
    EXPECT_EQ(rig.cardVoice(0).end >> 9, base + 100000);
    rig.device().stopSong(*loaded.song);
    rig.device().freeSong(*loaded.song);
}

// A voice no note holds is ramped down and then halted, so the card need not move it.
TEST(ItOnTheCard, AVoiceAtRestStops) {
    ItWriter writer;
    writer.flags(0x09).sample(1, tone(256)).tempo(2, 125);
    writer.cell(0, 0, 0, {C5, 1, -1, -1, 0}).cell(0, 1, 0, {254, -1, -1, -1, 0});
    Loaded loaded = loadIt(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    CardRig rig;
    rig.trace().setRecording(false);
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    rig.device().startSong(*loaded.song);
    rig.run(ticks(rig, 2));
    EXPECT_TRUE(rig.cardVoice(0).moving());
    rig.run(ticks(rig, 4));
    EXPECT_FALSE(rig.cardVoice(0).moving());
    EXPECT_EQ(rig.cardVoice(0).volume, GusDevice::volumeTable[0] >> 4);
    rig.device().stopSong(*loaded.song);
    rig.device().freeSong(*loaded.song);
}

} // namespace
} // namespace gf1::test

// IT's notes on a pool of card voices: a free voice first, then the quietest background note's,
// never a channel's own note; a note that finds none waits for one.
#include "SequencerHarness.h"
#include "sequencer/it/ItPlayback.h"
#include "song/ItSong.h"

#include <gtest/gtest.h>

#include <set>

namespace gf1::test {
namespace {

constexpr int C5 = 60;

ItWriter continuing(int channels) {
    ItInstrumentData instrument;
    instrument.newNoteAction = IT_NNA_CONTINUE;
    ItSampleData tone;
    tone.values.assign(512, 40);
    tone.loopKind = 1;
    tone.loopEnd = 512;
    ItWriter writer;
    writer.flags(0x0D).tempo(1, 125).sample(1, tone).instrument(1, instrument);
    for (int c = 0; c < channels; ++c)
        writer.channelPan(c, 32);
    return writer;
}

// A song bound with `voices` card voices.
struct OnVoices : Playing {
    OnVoices(const ItWriter& writer, int voices) : Playing(loadIt(writer)) {
        Player::play(song(), nullptr, voices);
    }
};

// Four notes fill four voices; a fifth takes the voice of the quietest, which the card fades
// before the new note starts on it.
TEST(ItVoicePool, TheQuietestBackgroundNoteGivesWay) {
    ItWriter writer = continuing(1);
    const int volumes[] = {64, 8, 40, 24, 50};
    for (int row = 0; row < 5; ++row)
        writer.cell(0, row, 0, {C5 + row, 1, volumes[row], -1, 0});
    OnVoices song(writer, 4);
    song.tick(4);
    int quietVoice = -1;
    for (const it::Note& n : it::state.notes)
        if (n.active && n.volume == 8) quietVoice = n.voice;
    ASSERT_GE(quietVoice, 0);
    song.tick();
    EXPECT_EQ(it::state.steals, 1u);
    const it::Note* fresh = it::foreground(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->voice, quietVoice);
    EXPECT_EQ(player.voices.voices[quietVoice].trigger, 1);
    EXPECT_EQ(player.voices.voices[quietVoice].volume, 50);
    std::set<int> kept;
    for (const it::Note& n : it::state.notes)
        if (n.active && n.background) kept.insert(n.volume);
    EXPECT_EQ(kept, (std::set<int>{64, 40, 24}));
}

// With every voice held by a channel's own note, a third channel's note waits: no voice is
// taken from another channel, and it starts once a voice comes free.
TEST(ItVoicePool, ANoteWaitsForAVoiceWhenEveryOneIsAChannelsOwn) {
    ItWriter writer = continuing(3);
    for (int c = 0; c < 3; ++c)
        writer.cell(0, 0, c, {C5, 1, -1, -1, 0});
    writer.cell(0, 2, 0, {254, -1, -1, -1, 0}); // channel 0's note cut
    OnVoices song(writer, 2);
    song.tick();
    EXPECT_EQ(it::state.waits, 1u);
    EXPECT_EQ(it::state.steals, 0u);
    ASSERT_NE(it::foreground(2), nullptr);
    EXPECT_EQ(it::foreground(2)->voice, it::NONE);
    const int first = it::foreground(0)->voice;
    song.tick(2);
    EXPECT_EQ(it::foreground(0), nullptr);
    ASSERT_NE(it::foreground(2), nullptr);
    EXPECT_EQ(it::foreground(2)->voice, first);
    EXPECT_EQ(player.voices.voices[first].trigger, 1);
}

// Twenty channels play three rows of notes that go on in the background: sixty notes for 32
// voices. No channel's own note is ever without a voice; the first row's notes, the quietest,
// are the ones that give way.
TEST(ItVoicePool, SixtyNotesAtOnce) {
    ItWriter writer = continuing(20);
    const int rowVolumes[] = {10, 40, 64};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 20; ++c)
            writer.cell(0, row, c, {C5 + row, 1, rowVolumes[row], -1, 0});
    OnVoices song(writer, 32);
    for (int t = 0; t < 8; ++t) {
        song.tick();
        int voiced = 0;
        for (int v = 0; v < it::state.voices; ++v)
            if (it::state.voiceNote[v] != it::NONE) ++voiced;
        EXPECT_LE(voiced, 32);
        for (int c = 0; c < 20; ++c) {
            const it::Note* own = it::foreground(c);
            ASSERT_NE(own, nullptr) << c;
            EXPECT_NE(own->voice, it::NONE) << "channel " << c << " at tick " << t;
        }
    }
    EXPECT_EQ(it::state.steals, 28u); // 60 notes, 32 voices
    EXPECT_EQ(it::state.waits, 0u);
    int loudBackground = 0, quietBackground = 0;
    for (const it::Note& n : it::state.notes)
        if (n.active && n.background) (n.volume == 40 ? loudBackground : quietBackground) += 1;
    EXPECT_EQ(loudBackground, 12);
    EXPECT_EQ(quietBackground, 0);
    EXPECT_EQ(it::state.peakVoices, 32);
}

// A note that is cut gives its voice to the channel's next note; one that ends frees its
// voice for anyone.
TEST(ItVoicePool, ACutNotesVoiceGoesToTheNextNote) {
    ItInstrumentData cut;
    ItWriter writer = continuing(1);
    writer.instrument(2, cut); // new note action cut
    writer.cell(0, 0, 0, {C5, 2, -1, -1, 0}).cell(0, 1, 0, {C5 + 2, 2, -1, -1, 0});
    OnVoices song(writer, 4);
    song.tick();
    const int first = it::foreground(0)->voice;
    song.tick();
    EXPECT_EQ(it::foreground(0)->voice, first);
    EXPECT_EQ(player.voices.voices[first].trigger, 1);
    for (int v = 0; v < 4; ++v) {
        if (v == first) continue;
        EXPECT_EQ(it::state.voiceNote[v], it::NONE) << v;
    }
}

} // namespace
} // namespace gf1::test

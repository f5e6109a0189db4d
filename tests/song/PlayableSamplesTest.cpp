// Which samples a song can never play, as its patterns and instruments say: what the card may
// leave out when the song does not fit it.
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gf1::test {
namespace {

std::vector<bool> playableSamples(const Song& song) {
    bool playable[64] = {};
    song.findPlayableSamples(playable);
    return std::vector<bool>(playable, playable + song.sampleCount);
}

XmSampleData tone() {
    XmSampleData sample;
    sample.values.assign(64, 10);
    return sample;
}

// Instrument 1 with two samples, C-4 and up on the second; instrument 2 with one. Patterns 0
// and 1 exist; the order list says which play.
XmWriter twoInstruments(const std::vector<int>& orders) {
    XmWriter xm(2);
    xm.orders(orders).pattern(1, 64);
    XmInstrumentData split;
    split.samples = {tone(), tone()};
    for (int note = 48; note < 96; ++note)
        split.noteSample[size_t(note)] = 1;
    xm.instrument(1, split);
    XmInstrumentData single;
    single.samples = {tone()};
    xm.instrument(2, single);
    return xm;
}

TEST(PlayableSamples, XmByTheNotesEachChannelPlaysWithItsInstrument) {
    constexpr int C3 = 37, C4 = 49, C5 = 61; // XM notes count from C-0 = 1
    struct Case {
        const char* name;
        std::function<void(XmWriter&)> cells;
        std::vector<int> orders;
        std::vector<bool> playable; // instrument 1 low, high; instrument 2
    } cases[] = {
        {"no notes", [](XmWriter&) {}, {0}, {false, false, false}},
        {"a low note of instrument 1",
         [](XmWriter& xm) {
             xm.cell(0, 0, 0, {C3, 1});
         },
         {0},
         {true, false, false}},
        {"a high note without the instrument, after it on the channel",
         [](XmWriter& xm) {
             xm.cell(0, 0, 0, {C3, 1});
             xm.cell(0, 8, 0, {C5, 0});
         },
         {0},
         {true, true, false}},
        {"the high note on the other channel, which never had instrument 1",
         [](XmWriter& xm) {
             xm.cell(0, 0, 0, {C3, 1});
             xm.cell(0, 8, 1, {C5, 2});
         },
         {0},
         {true, false, true}},
        {"an instrument given without a note plays nothing new",
         [](XmWriter& xm) {
             xm.cell(0, 0, 0, {0, 2});
         },
         {0},
         {false, false, false}},
        {"a key off is no note",
         [](XmWriter& xm) {
             xm.cell(0, 0, 0, {97, 1});
         },
         {0},
         {false, false, false}},
        {"a pattern the order list never names",
         [](XmWriter& xm) {
             xm.cell(0, 0, 0, {C4, 1});
             xm.cell(1, 0, 0, {C3, 2});
         },
         {0},
         {false, true, false}},
        // Notes and instruments count per channel, not in their order: the low note of
        // instrument 1 counts too, an over-estimate that never leaves out what plays.
        {"the other pattern named later in the list",
         [](XmWriter& xm) {
             xm.cell(0, 0, 0, {C4, 1});
             xm.cell(1, 0, 0, {C3, 2});
         },
         {0, 0, 1},
         {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmWriter xm = twoInstruments(c.orders);
        c.cells(xm);
        Loaded loaded = loadXm(xm);
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(playableSamples(*loaded.song), c.playable);
    }
}

TEST(PlayableSamples, S3mByTheInstrumentsOfThePlayedPatterns) {
    struct Case {
        const char* name;
        std::function<void(S3mWriter&)> cells;
        std::vector<int> orders;
        std::vector<bool> playable;
    } cases[] = {
        {"instrument 2 named",
         [](S3mWriter& s3m) {
             s3m.cell(0, 0, 0, {s3mNote(4, 0), 2});
         },
         {0},
         {false, true, false}},
        {"named alone, without a note: a later note plays it",
         [](S3mWriter& s3m) {
             s3m.cell(0, 0, 1, {S3M_NO_NOTE, 3});
         },
         {0},
         {false, false, true}},
        {"in a pattern after the end mark",
         [](S3mWriter& s3m) {
             s3m.cell(0, 0, 0, {s3mNote(4, 0), 2});
             s3m.cell(1, 0, 0, {s3mNote(4, 0), 3});
         },
         {0, 255, 1},
         {false, true, false}},
        // A channel that never had an instrument plays the first sample once S2x gives it a
        // speed.
        {"S2x on a channel",
         [](S3mWriter& s3m) {
             s3m.cell(0, 0, 0, {s3mNote(4, 0), 0, S3M_NO_VOLUME, s3mCommand('S'), 0x28});
         },
         {0},
         {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3mWriter s3m(2);
        s3m.orders(c.orders);
        for (int k = 1; k <= 3; ++k)
            s3m.sample(k, {.data = std::vector<uint8_t>(64, 0x90)});
        c.cells(s3m);
        Loaded loaded = loadS3m(s3m);
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(playableSamples(*loaded.song), c.playable);
    }
}

TEST(PlayableSamples, ItByKeyboardOrInSampleModeBySample) {
    struct Case {
        const char* name;
        bool instrumentMode;
        std::function<void(ItWriter&)> cells;
        std::vector<bool> playable;
    } cases[] = {
        {"sample mode: the sample named with a note",
         false,
         [](ItWriter& it) {
             it.cell(0, 0, 0, {59, 2});
         },
         {false, true, false}},
        {"sample mode: named, the note on a later row",
         false,
         [](ItWriter& it) {
             it.cell(0, 0, 0, {-1, 3});
             it.cell(0, 4, 0, {59});
         },
         {false, false, true}},
        {"sample mode: in a pattern no order names",
         false,
         [](ItWriter& it) {
             it.cell(1, 0, 0, {59, 2});
         },
         {false, false, false}},
        {"instrument mode: the low keys' sample",
         true,
         [](ItWriter& it) {
             it.cell(0, 0, 0, {40, 1});
         },
         {true, false, false}},
        {"instrument mode: both halves of the keyboard",
         true,
         [](ItWriter& it) {
             it.cell(0, 0, 0, {40, 1});
             it.cell(0, 8, 0, {70});
         },
         {true, true, false}},
        {"instrument mode: a note cut is no note",
         true,
         [](ItWriter& it) {
             it.cell(0, 0, 0, {254, 1});
         },
         {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItWriter it;
        it.orders({0, 255}).pattern(1, 64);
        if (c.instrumentMode) it.flags(0x0D);
        for (int k = 1; k <= 3; ++k)
            it.sample(k, {.values = std::vector<int>(64, 10)});
        ItInstrumentData split; // keys 0..59 play sample 1, the rest sample 2
        for (int key = 0; key < 120; ++key)
            split.keyboard[size_t(key)] = {key, key < 60 ? 1 : 2};
        split.keyboardSet = true;
        it.instrument(1, split);
        c.cells(it);
        Loaded loaded = loadIt(it);
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(playableSamples(*loaded.song), c.playable);
    }
}

// The MOD family leaves nothing out: its songs go on the card as loaded or not at all.
TEST(PlayableSamples, ModKeepsEverySample) {
    ModWriter mod(4);
    mod.sample(1, {.data = std::vector<uint8_t>(64, 1)});
    mod.sample(2, {.data = std::vector<uint8_t>(64, 1)});
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(playableSamples(*loaded.song), std::vector<bool>(31, true));
}

} // namespace
} // namespace gf1::test

// Songs whose samples do not fit the card as loaded, on the card: an 8-bit sample across a bank,
// largest first, the samples never played left out, half rate at the same pitch; each where the
// driver's own plan put it.
#include "CardRig.h"
#include "SongRender.h"

#include "device/gus/CardPlan.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace gf1::test {
namespace {

constexpr uint32_t BANK = 0x40000;
constexpr int C4 = 49, C5 = 61, C6 = 73; // XM notes from C-0 = 1; linear: C-4 plays 8363 Hz

// Frames of a sine whose period (in frames) may change along the sample.
void appendSine(std::vector<int>& values, size_t frames, int period, int amplitude) {
    for (size_t i = 0; i < frames; ++i)
        values.push_back(int(
            std::lround(amplitude * std::sin(2 * std::numbers::pi *
                                             double(values.size() % size_t(period)) / period))));
}

struct XmPart {
    std::vector<int> values;
    bool sixteenBit = false;
    int64_t loopStart = 0, loopEnd = 0; // frames; a forward loop where they differ
};

// One instrument per sample, each played on its own channel from the first row: `note`, with
// 9xx where `offset` is not 0; instruments past `played` are never named.
Loaded xmOf(const std::vector<XmPart>& parts, int note = C4, int offset = 0, int played = -1) {
    XmWriter xm(int(parts.size()));
    xm.orders({0});
    for (size_t k = 0; k < parts.size(); ++k) {
        XmSampleData sample;
        sample.values = parts[k].values;
        sample.sixteenBit = parts[k].sixteenBit;
        const int frameBytes = sample.sixteenBit ? 2 : 1;
        if (parts[k].loopEnd > parts[k].loopStart) {
            sample.loopKind = 1;
            sample.loopStartBytes = parts[k].loopStart * frameBytes;
            sample.loopLengthBytes = (parts[k].loopEnd - parts[k].loopStart) * frameBytes;
        }
        XmInstrumentData instrument;
        instrument.samples.push_back(sample);
        xm.instrument(int(k) + 1, instrument);
        if (played < 0 || int(k) < played)
            xm.cell(0, 0, int(k),
                    {note, int(k) + 1, 0, offset != 0 ? 9 : 0, offset != 0 ? offset : 0});
    }
    return loadXm(xm);
}

// Prepares the song on the rig and checks that every sample went where the plan for the card's
// memory, made beforehand, put it; the song stays prepared.
void prepareAsPlanned(CardRig& rig, Song& song, uint32_t memoryKb) {
    CardPlan plan;
    ASSERT_EQ(plan.make(song, memoryKb * 1024), SND_OK);
    ASSERT_TRUE(plan.fits);
    ASSERT_EQ(rig.device().prepareSong(song, 0), SND_OK);
    for (int k = 0; k < song.sampleCount; ++k) {
        SCOPED_TRACE("sample " + std::to_string(k + 1));
        const SamplePlan& form = plan.samples[k];
        EXPECT_EQ(song.samples[k].cardAddress, form.leftOut ? 0 : form.address);
        if (!form.leftOut) {
            EXPECT_EQ(song.samples[k].length, form.heldBytes);
        }
    }
}

std::vector<int16_t> play(CardRig& rig, Song& song, double seconds) {
    rig.device().startSong(song);
    std::vector<int16_t> out = rig.run(uint64_t(seconds * rig.frameRateHz()));
    rig.device().stopSong(song);
    EXPECT_EQ(rig.device().freeSong(song), SND_OK);
    return out;
}

double hzBetween(CardRig& rig, const std::vector<int16_t>& out, double from, double to) {
    const double rate = rig.frameRateHz();
    std::vector<double> mono = monoFrom(out, size_t(from * rate));
    mono.resize(size_t((to - from) * rate));
    return measuredHz(mono, rate);
}

// Like the FastTracker 2 test modules of one 350 KB sample: no bank holds it, so it runs over a
// bank boundary, and an 8-bit voice plays on across it. The sample's tone doubles where the
// boundary falls, so a voice that left the sample there would not play the higher one.
TEST(CardFit, AnEightBitSampleRunsAcrossABank) {
    constexpr size_t frames = 350000;
    Loaded probe = xmOf({{std::vector<int>(frames, 0)}});
    CardPlan plan;
    ASSERT_EQ(plan.make(*probe.song, 1024 * 1024), SND_OK);
    ASSERT_TRUE(plan.fits);
    ASSERT_TRUE(plan.samples[0].acrossBanks);
    const size_t boundary = BANK * ((plan.samples[0].address + BANK) / BANK) -
                            plan.samples[0].address; // the first frame in the next bank

    XmPart part;
    appendSine(part.values, boundary, 64, 100);
    appendSine(part.values, frames - boundary, 32, 100);
    // C-6 plays 33452 frames a second; from 9FF (65280 frames in) the boundary comes after
    // about 0.7 s.
    ASSERT_GT(boundary, 65280u + 33452 / 2);
    ASSERT_LT(boundary, 65280u + 33452);
    Loaded loaded = xmOf({part}, C6, 0xFF);
    CardRig rig;
    rig.trace().setRecording(false);
    prepareAsPlanned(rig, *loaded.song, 1024);
    const Sample& s = loaded.song->samples[0];
    EXPECT_EQ(s.length, frames);
    EXPECT_EQ(s.rateShift, 0);
    EXPECT_FALSE(s.narrowed);
    int wrong = 0; // the bank's gap included
    for (uint32_t i = uint32_t(boundary) - 40; i < boundary + 40; ++i)
        wrong += int8_t(rig.cardByte(s.cardAddress + i)) != part.values[i];
    EXPECT_EQ(wrong, 0);
    const std::vector<int16_t> out = play(rig, *loaded.song, 1.6);
    EXPECT_NEAR(hzBetween(rig, out, 0.2, 0.55), 33452.0 / 64, 2.0);
    EXPECT_NEAR(hzBetween(rig, out, 1.0, 1.6), 33452.0 / 32, 4.0);
}

// 16-bit samples stay in their banks. In the song's order the two small ones share a bank and
// the second large one finds no room; the largest first, each from the top of the first bank
// with room, all four fit as they are.
TEST(CardFit, TheLargestGoFirst) {
    std::vector<XmPart> parts;
    for (size_t frames : {39000u, 39000u, 91500u, 91500u})
        parts.push_back({std::vector<int>(frames, 1000), true});
    Loaded loaded = xmOf(parts);
    CardRig rig(CardConfig{.memoryKb = 512});
    rig.trace().setRecording(false);
    prepareAsPlanned(rig, *loaded.song, 512);
    const Sample* s = loaded.song->samples;
    auto block = [](uint32_t bytes) {
        return CardHeap::rounded(bytes + cardTailBytes(SAMPLE_16BIT)); // 16-bit data
    };
    EXPECT_EQ(s[2].cardAddress, BANK - block(183000));
    EXPECT_EQ(s[3].cardAddress, 2 * BANK - block(183000));
    EXPECT_EQ(s[0].cardAddress, BANK - block(183000) - block(78000));
    EXPECT_EQ(s[1].cardAddress, 2 * BANK - block(183000) - block(78000));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s[k].flags & SAMPLE_16BIT, SAMPLE_16BIT) << k;
        EXPECT_EQ(s[k].rateShift, 0) << k;
    }
    EXPECT_EQ(rig.device().freeSong(*loaded.song), SND_OK);
}

// Two samples of 150 000 bytes on a 256 KB card, one of them never named by a pattern: it stays
// off the card, and the other plays as on a card that holds both. (One card at a time: the
// interrupt serves the device opened last.)
TEST(CardFit, ASampleNeverPlayedIsLeftOut) {
    XmPart tone;
    appendSine(tone.values, 150000, 50, 100);
    auto load = [&] { return xmOf({tone, tone}, C4, 0, 1); };
    Loaded small = load(), large = load();
    std::vector<int16_t> fromSmall;
    {
        CardRig card(CardConfig{.memoryKb = 256});
        card.trace().setRecording(false);
        prepareAsPlanned(card, *small.song, 256);
        EXPECT_EQ(small.song->samples[1].cardAddress, 0u);
        EXPECT_EQ(small.song->samples[0].length, 150000u);
        fromSmall = play(card, *small.song, 0.5);
    }
    CardRig card;
    card.trace().setRecording(false);
    ASSERT_EQ(card.device().prepareSong(*large.song, 0), SND_OK);
    EXPECT_NE(large.song->samples[1].cardAddress, 0u); // as loaded, every sample goes up
    EXPECT_TRUE(fromSmall == play(card, *large.song, 0.5));
}

// A looped 8-bit sample of 400 000 frames on a 256 KB card goes up at half rate: its loop in
// frames halved, and the frequency conversion keeps its pitch, within a register step of the
// halved rate (the card's register counts 1/512 frame per output frame).
TEST(CardFit, HalfRateKeepsThePitch) {
    XmPart tone;
    appendSine(tone.values, 400000, 64, 100);
    tone.loopStart = 640;
    tone.loopEnd = 7040;
    Loaded halved = xmOf({tone}, C5), full = xmOf({tone}, C5);
    const double expected = 16726.0 / 64;
    {
        CardRig card(CardConfig{.memoryKb = 256});
        card.trace().setRecording(false);
        prepareAsPlanned(card, *halved.song, 256);
        const Sample& s = halved.song->samples[0];
        EXPECT_EQ(s.rateShift, 1);
        EXPECT_EQ(s.length, 200000u);
        EXPECT_EQ(s.loopStart, s.cardAddress + 320);
        EXPECT_EQ(s.loopLength, s.cardAddress + 3520);
        const double step = card.frameRateHz() / 512 / 32; // one register step, per cycle
        EXPECT_NEAR(hzBetween(card, play(card, *halved.song, 1.0), 0.3, 1.0), expected,
                    step / 2 + 0.5);
    }
    CardRig card;
    card.trace().setRecording(false);
    ASSERT_EQ(card.device().prepareSong(*full.song, 0), SND_OK);
    EXPECT_EQ(full.song->samples[0].rateShift, 0);
    const double step = card.frameRateHz() / 512 / 64;
    EXPECT_NEAR(hzBetween(card, play(card, *full.song, 1.0), 0.3, 1.0), expected, step / 2 + 0.5);
}

// 9xx counts frames at the full rate; the driver starts a halved sample at half that many. The
// tone doubles between 32768 and 49152 frames, where 980 starts the note.
TEST(CardFit, AnOffsetIntoAHalvedSampleCountsAtTheFullRate) {
    XmPart part;
    appendSine(part.values, 32768, 64, 100);
    appendSine(part.values, 16384, 32, 100);
    appendSine(part.values, 400000 - 49152, 64, 100);
    Loaded loaded = xmOf({part}, C4, 0x80);
    CardRig rig(CardConfig{.memoryKb = 256});
    rig.trace().setRecording(false);
    prepareAsPlanned(rig, *loaded.song, 256);
    ASSERT_EQ(loaded.song->samples[0].rateShift, 1);
    // 16384 frames at 8363 a second last about 1.96 s; an offset taken as held frames would
    // start in the lower tone. Half of 8363 Hz is 97.1 register steps: within one of them.
    const std::vector<int16_t> out = play(rig, *loaded.song, 1.0);
    const double step = rig.frameRateHz() / 512 / 16;
    EXPECT_NEAR(hzBetween(rig, out, 0.3, 1.0), 8363.0 / 32, step / 2 + 0.5);
}

// Of the shape of a real XM that needs 1049 KB: 16-bit samples beside 8-bit ones, one 8-bit
// sample larger than a bank. On a 1 MB card the largest 16-bit sample becomes 8-bit, the large
// 8-bit one runs across a bank, and nothing is halved.
TEST(CardFit, ASongJustOverTheCardLosesLeastFirst) {
    std::vector<XmPart> parts = {
        {std::vector<int>(100000, 1000), true}, // 200 000 bytes
        {std::vector<int>(95000, 1000), true},  // 190 000 bytes
        {std::vector<int>(300000, 10)},         // across a bank
        {std::vector<int>(250000, 10)},         {std::vector<int>(134000, 10)},
    };
    Loaded loaded = xmOf(parts);
    EXPECT_EQ((cardBytesAsTheyAre(*loaded.song) + 1023) / 1024, 1049u);
    CardRig rig;
    rig.trace().setRecording(false);
    prepareAsPlanned(rig, *loaded.song, 1024);
    const Sample* s = loaded.song->samples;
    EXPECT_TRUE(s[0].narrowed);
    EXPECT_FALSE(s[1].narrowed);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(s[k].rateShift, 0) << k;
    EXPECT_NE(s[2].cardAddress / BANK, (s[2].cardAddress + s[2].length) / BANK);
    const std::vector<int16_t> out = play(rig, *loaded.song, 0.3);
    double sum = 0;
    for (int16_t v : out)
        sum += std::abs(v);
    EXPECT_GT(sum / double(out.size()), 10.0);
}

} // namespace
} // namespace gf1::test

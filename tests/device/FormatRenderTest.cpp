// The later formats on the card: S3M pitch from a frequency, 8- and 16-bit data, ping-pong
// loops, and a song on all 32 voices.
#include "CardRig.h"
#include "SongRender.h"
#include "Songs.h"

#include "sequencer/Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace gf1::test {
namespace {

// One sine cycle of 32 frames as the file stores it: unsigned bytes or unsigned 16-bit words.
std::vector<uint8_t> storedSine(bool sixteenBit) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 32; ++i) {
        const double s = std::sin(2 * M_PI * i / 32);
        if (sixteenBit) {
            const uint16_t v = uint16_t(int(std::lround(s * 30000)) + 0x8000);
            data.push_back(uint8_t(v)), data.push_back(uint8_t(v >> 8));
        } else {
            data.push_back(uint8_t(int(std::lround(s * 120)) + 0x80));
        }
    }
    return data;
}

struct ToneCase {
    bool sixteenBit;
    uint32_t c4Speed;
    uint8_t note;
    double hertz; // 14317056 / the note's ST3 period
};

class S3mTone : public ::testing::TestWithParam<ToneCase> {};

// The voice plays 14317056 / period frames a second; within the card's register step. A-5 at
// C-4 speed 8363 has period 508 (28,183 Hz), in tune with the notes below it.
TEST_P(S3mTone, PlaysAtTheFrequencyOfItsPeriod) {
    const ToneCase c = GetParam();
    S3mWriter writer(1);
    writer.sample(1, {.data = storedSine(c.sixteenBit),
                      .sixteenBit = c.sixteenBit,
                      .c4Speed = c.c4Speed,
                      .looped = true,
                      .loopBegin = 0,
                      .loopEnd = 32});
    writer.cell(0, 0, 0, {c.note, 1, S3M_NO_VOLUME, 0, 0});
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    CardRig rig;
    rig.trace().setRecording(false);
    std::vector<int16_t> stereo = render(rig, *loaded.song, 1.0);
    const double expected = c.hertz / 32;
    const double stepHz = rig.frameRateHz() * 2 / 1024 / 32; // one register step, per cycle
    EXPECT_NEAR(measuredHz(monoFrom(stereo, size_t(0.3 * rig.frameRateHz())), rig.frameRateHz()),
                expected, stepHz / 2 + expected * 0.001);
}

INSTANTIATE_TEST_SUITE_P(Samples, S3mTone,
                         ::testing::Values(ToneCase{false, 8363, s3mNote(4, 0), 14317056.0 / 1712},
                                           ToneCase{true, 8363, s3mNote(4, 0), 14317056.0 / 1712},
                                           ToneCase{true, 22050, s3mNote(5, 0), 14317056.0 / 324},
                                           ToneCase{false, 44100, s3mNote(3, 0), 14317056.0 / 649},
                                           ToneCase{false, 8363, s3mNote(5, 9), 14317056.0 / 508}));

// A rising ramp looped forward jumps back at its end; looped back and forth it turns round:
// the largest step between output frames shows which.
TEST(PingPong, TheCardTurnsTheLoopRound) {
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 64; ++i)
        ramp.push_back(uint8_t(i * 4 - 128));
    double largestStep[2] = {};
    for (int bidirectional = 0; bidirectional < 2; ++bidirectional) {
        ModWriter mod(4);
        mod.sample(1, {.data = ramp, .loopStartBytes = 0, .loopLengthBytes = 64});
        mod.cell(0, 0, 0, 1, 428);
        Loaded loaded = mustLoad(mod);
        if (bidirectional) loaded.song->samples[0].flags |= SAMPLE_BIDIRECTIONAL;
        CardRig rig;
        rig.trace().setRecording(false);
        std::vector<double> mono =
            monoFrom(render(rig, *loaded.song, 0.6), size_t(0.3 * rig.frameRateHz()));
        for (size_t i = 1; i < mono.size(); ++i)
            largestStep[bidirectional] =
                std::max(largestStep[bidirectional], std::abs(mono[i] - mono[i - 1]));
    }
    EXPECT_GT(largestStep[0], 8 * largestStep[1]);
    EXPECT_GT(largestStep[1], 0);
}

// The first frame that is not silence, in seconds.
double firstSound(const std::vector<int16_t>& stereo, double rateHz) {
    for (size_t i = 0; i < stereo.size(); ++i)
        if (std::abs(int(stereo[i])) > 64) return double(i / 2) / rateHz;
    return 1e9;
}

// S3M and XM sound their first row at once, as their trackers do; a MOD's first row comes on
// its sixth tick, 120 ms in at tempo 125.
TEST(FirstRow, SoundsAtOnceInS3mAndXm) {
    S3mWriter s3m(1);
    s3m.sample(1, {.data = storedSine(false), .looped = true, .loopBegin = 0, .loopEnd = 32});
    s3m.cell(0, 0, 0, {s3mNote(4, 0), 1, S3M_NO_VOLUME, 0, 0});
    XmWriter xm(1);
    XmInstrumentData instrument;
    XmSampleData sine;
    for (int i = 0; i < 32; ++i)
        sine.values.push_back(int(std::lround(std::sin(2 * M_PI * i / 32) * 120)));
    sine.loopLengthBytes = 32;
    sine.loopKind = 1;
    instrument.samples.push_back(sine);
    xm.instrument(1, instrument).cell(0, 0, 0, {49, 1, 0, 0, 0});
    ModWriter mod(4);
    mod.sample(1, loopedSine()).cell(0, 0, 0, 1, 428);
    struct Case {
        const char* name;
        Loaded loaded;
        double from, to; // seconds
    } cases[] = {
        {"S3M", loadS3m(s3m), 0, 0.003},
        {"XM", loadXm(xm), 0, 0.003},
        {"MOD", mustLoad(mod), 0.12, 0.123},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.loaded.result, SND_OK);
        CardRig rig;
        rig.trace().setRecording(false);
        const std::vector<int16_t> stereo = render(rig, *c.loaded.song, 0.2);
        const double at = firstSound(stereo, rig.frameRateHz());
        EXPECT_GE(at, c.from);
        EXPECT_LT(at, c.to);
    }
}

// A 32-channel song opens all 32 voices at the card's 32-voice rate and sounds on the last.
TEST(ThirtyTwoVoices, EveryChannelSounds) {
    ModWriter mod(32);
    mod.tag("32CN").sample(1, loopedSine());
    mod.cell(0, 0, 31, 1, 428);
    Loaded loaded = mustLoad(mod);
    loaded.song->pans[31] = 15;
    CardRig rig;
    rig.trace().setRecording(false);
    std::vector<int16_t> stereo = render(rig, *loaded.song, 0.6);
    EXPECT_EQ(rig.device().voiceCount, 32);
    EXPECT_NEAR(rig.frameRateHz(), 617400.0 / 32, 1.0);
    double right = 0;
    for (size_t f = stereo.size() / 4; 2 * f + 1 < stereo.size(); ++f)
        right = std::max(right, std::abs(double(stereo[2 * f + 1])));
    EXPECT_GT(right, 1000.0);
}

} // namespace
} // namespace gf1::test

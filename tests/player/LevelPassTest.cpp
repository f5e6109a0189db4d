// The level pass: the start volume it picks keeps a loud song off the card's clamp yet near
// full scale, it leaves quiet songs alone, and it leaves the song as it found it.
#include "player/LevelPass.h"
#include "device/gus/GusDevice.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/RenderSong.h"
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace gf1::test {
namespace {

// Four channels of the same full-scale looped square at volume 64, started together: at
// master volume 255 their sum is far past 16 bits.
ModWriter loudSong(int amplitude = 127) {
    ModSampleData square;
    for (int i = 0; i < 64; ++i)
        square.data.push_back(uint8_t(int8_t(i < 32 ? amplitude : -amplitude)));
    square.loopLengthBytes = 64;
    ModWriter mod(4);
    mod.sample(1, square).orders({0, 0});
    for (int channel = 0; channel < 4; ++channel)
        mod.cell(0, 0, channel, 1, 428);
    return mod;
}

// A render of the whole song at `volume` (-1: the pass decides), and what reached the file.
OutputLevel rendered(Song& song, int volume) {
    Machine machine;
    HostedPlatform hosted(machine);
    GusDevice device(hosted.platform());
    TempFile out({}, ".wav");
    OutputLevel level;
    RenderOptions options;
    options.outPath = out.path();
    options.volume = volume;
    options.level = &level;
    testing::internal::CaptureStderr();
    EXPECT_EQ(renderSong(device, machine, song, options), 0);
    testing::internal::GetCapturedStderr();
    return level;
}

// The peak and the clamp count come out the same wherever a sample sits: in a whole run of the
// fast path or in the tail after it, and over several calls.
TEST(LevelPass, OutputLevelCountsEverySample) {
    struct Case {
        size_t count, at;
        int16_t sample;
        int32_t peak;
        uint64_t clipped;
    };
    for (Case c : {Case{10, 3, -32768, 32768, 1}, Case{600, 5, 32767, 32767, 1},
                   Case{600, 300, -32768, 32768, 1}, Case{600, 599, -20000, 20000, 0},
                   Case{512, 511, 32767, 32767, 1}, Case{257, 256, -1, 100, 0}}) {
        std::vector<int16_t> samples(c.count, int16_t(-100));
        samples[c.at] = c.sample;
        OutputLevel level;
        level.add(samples.data(), c.count);
        EXPECT_EQ(level.peak, c.peak) << c.count << " " << c.at;
        EXPECT_EQ(level.clipped, c.clipped) << c.count << " " << c.at;
        level.add(samples.data(), c.count);
        EXPECT_EQ(level.clipped, 2 * c.clipped);
    }
    std::vector<int16_t> allClamped(1000, int16_t(32767));
    OutputLevel level;
    level.add(allClamped.data(), allClamped.size());
    EXPECT_EQ(level.clipped, 1000u);
}

TEST(LevelPass, VolumeForAPeakFallsAsThePeakGrows) {
    EXPECT_EQ(masterVolumeFor(0), FULL_MASTER_VOLUME);
    EXPECT_EQ(masterVolumeFor(30000), FULL_MASTER_VOLUME);
    EXPECT_LT(masterVolumeFor(32767), FULL_MASTER_VOLUME);
    int last = FULL_MASTER_VOLUME;
    for (int32_t peak = 20000; peak < 2000000; peak += peak / 16) {
        int volume = masterVolumeFor(peak);
        EXPECT_LE(volume, last) << peak;
        EXPECT_GE(volume, 1) << peak;
        last = volume;
    }
    EXPECT_LT(masterVolumeFor(4 * 32767), 100);
}

// The search on peaks that do not fall evenly with the volume (channels of other volumes round
// to other steps of the driver's table), as a real song measured: it ends on a volume that was
// measured to fit, within 1.5 dB of full scale where one is, and never on one measured too loud.
TEST(LevelPass, SearchSettlesOnAMeasuredFit) {
    struct Case {
        const char* name;
        int32_t atFull;
        std::vector<std::pair<int, int32_t>> peaks; // volume and what a pass measures there
        int choice;
    } cases[] = {
        // ballz finalman-quickie.xm: the guess clips, the foreseen step down clips too, the next
        // lands 1.7 dB low; halfway back up fits.
        {"uneven",
         55697,
         {{147, 33785}, {139, 34355}, {131, 27049}, {135, 31796}, {138, 34231}},
         135},
        // ironseed PHADOR.mod: the guess fits but lands 1.5 dB low; a step up fits.
        {"low", 64223, {{131, 27497}, {143, 31150}}, 143},
        {"quiet", 20000, {}, 255},
    };
    for (const Case& c : cases) {
        LevelSearch search(c.atFull);
        while (!search.done()) {
            auto at = std::find_if(c.peaks.begin(), c.peaks.end(),
                                   [&](const auto& p) { return p.first == search.volume(); });
            ASSERT_NE(at, c.peaks.end()) << c.name << ": measured " << search.volume();
            search.measured(at->second);
            ASSERT_LE(search.passes(), 6) << c.name;
        }
        EXPECT_EQ(search.volume(), c.choice) << c.name;
        EXPECT_LE(search.peak(), 32017) << c.name; // -0.2 dBFS
    }
    // The headroom: a song that peaks at -0.2 dBFS at 255 plays there; one at -0.18 is turned
    // down.
    LevelSearch atTarget(32017), justOver(32100);
    EXPECT_TRUE(atTarget.done());
    EXPECT_EQ(atTarget.volume(), FULL_MASTER_VOLUME);
    EXPECT_FALSE(justOver.done());
    EXPECT_LT(justOver.volume(), FULL_MASTER_VOLUME);
}

TEST(LevelPass, LoudSongStartsBelowTheClampNearFullScale) {
    Loaded loaded = loadMod(loudSong());
    ASSERT_EQ(loaded.result, SND_OK);
    std::optional<LevelFinding> level = findLevel(*loaded.song, LevelRun{CardConfig{}, 0, 2.0, {}});
    ASSERT_TRUE(level);
    EXPECT_GT(level->peakAtFull, 32767);
    EXPECT_LT(level->masterVolume, FULL_MASTER_VOLUME);
    EXPECT_EQ(loaded.song->getMasterVolume(), 255); // the pass put it back

    OutputLevel atFull = rendered(*loaded.song, 255);
    EXPECT_GT(atFull.clipped, 0u);
    OutputLevel atDefault = rendered(*loaded.song, -1);
    EXPECT_EQ(atDefault.clipped, 0u);
    EXPECT_GE(atDefault.peakDbfs(), -1.5);
    EXPECT_LE(atDefault.peakDbfs(), -0.2); // the headroom kept for what a conversion adds
    // Master volume 0 is silence (on the card it is the quiet floor of the volume table).
    EXPECT_EQ(rendered(*loaded.song, 0).peak, 0);
    EXPECT_GT(rendered(*loaded.song, 1).peak, 0);
}

// A quiet song keeps master volume 255, and a render after the pass is the render without it:
// the pass leaves the samples' loops, finetunes and master volume as they were.
TEST(LevelPass, QuietSongPlaysAsWithoutThePass) {
    Loaded loaded = loadMod(loudSong(20));
    ASSERT_EQ(loaded.result, SND_OK);
    std::optional<LevelFinding> level = findLevel(*loaded.song, LevelRun{CardConfig{}, 0, 2.0, {}});
    ASSERT_TRUE(level);
    EXPECT_EQ(level->masterVolume, FULL_MASTER_VOLUME);
    Loaded fresh = loadMod(loudSong(20));
    for (int k = 0; k < fresh.song->sampleCount; ++k) {
        const Sample& passed = loaded.song->samples[k];
        const Sample& untouched = fresh.song->samples[k];
        EXPECT_EQ(passed.loopStart, untouched.loopStart) << k;
        EXPECT_EQ(passed.loopLength, untouched.loopLength) << k;
        EXPECT_EQ(passed.flags, untouched.flags) << k;
        EXPECT_EQ(passed.cardAddress, 0u) << k;
    }
    OutputLevel afterPass = rendered(*loaded.song, 255);
    OutputLevel without = rendered(*fresh.song, 255);
    EXPECT_EQ(afterPass.peak, without.peak);
    EXPECT_GT(afterPass.peak, 0);
}

} // namespace
} // namespace gf1::test

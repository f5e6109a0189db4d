// The library used the wrong way: each misuse gives a clear error or does nothing, and corrupts
// neither card memory nor the Player.
#include "CardRig.h"
#include "Songs.h"
#include "TraceText.h"

#include "device/gus/CardPlan.h"
#include "sequencer/Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace gf1::test {
namespace {

struct Block {
    uint32_t begin, end;
    bool operator==(const Block&) const = default;
};

std::vector<Block> freeBlocks(GusDevice& device) {
    std::vector<Block> blocks;
    EXPECT_TRUE(device.walkFreeList([&](uint32_t address, uint32_t size, uint32_t) {
        blocks.push_back({address, address + size});
        return true;
    }));
    return blocks;
}

Block blockOf(const Sample& sample) {
    return {sample.cardAddress,
            sample.cardAddress + CardHeap::rounded(sample.length + cardTailBytes(sample.flags))};
}

bool overlaps(Block a, Block b) {
    return a.begin < b.end && b.begin < a.end;
}

// Every uploaded sample of the song lies apart from every free block.
void expectNoSampleIsFree(GusDevice& device, const Song& song) {
    const auto free = freeBlocks(device);
    for (int i = 0; i < song.sampleCount; ++i) {
        const Sample& sample = song.samples[i];
        if (sample.cardAddress == 0) continue;
        for (Block block : free)
            EXPECT_FALSE(overlaps(blockOf(sample), block)) << "sample " << i;
    }
}

// A song with two samples, so that songs of different sizes fill different blocks.
ModWriter twoSampleSong(int length) {
    ModWriter writer = toneSong();
    ModSampleData second;
    second.data.assign(size_t(length), 0x20);
    writer.sample(2, second);
    return writer;
}

TEST(FreeSong, OnlyTheSongPreparedLastAndOnlyOnce) {
    CardRig rig;
    GusDevice& device = rig.device();
    Loaded a = mustLoad(twoSampleSong(3000));
    Loaded b = mustLoad(twoSampleSong(5000));
    ASSERT_EQ(device.prepareSong(*a.song, 0), SND_OK);
    ASSERT_EQ(device.prepareSong(*b.song, 0), SND_OK);
    const auto before = freeBlocks(device);

    // A's card addresses are of the heap before B's open: freeing them would free B's memory.
    EXPECT_EQ(device.freeSong(*a.song), SND_ERR_DRAM_CORRUPT);
    EXPECT_EQ(freeBlocks(device), before);
    expectNoSampleIsFree(device, *b.song);

    // A copy of B holds the same addresses, but is not the song prepared.
    ModSong copy(static_cast<const ModSong&>(*b.song));
    EXPECT_EQ(device.freeSong(copy), SND_ERR_DRAM_CORRUPT);
    EXPECT_EQ(freeBlocks(device), before);

    // A later upload never gets memory that B's samples use.
    Sample single;
    single.data = new uint8_t[4000]();
    single.length = 4000;
    ASSERT_EQ(device.uploadSample(single), SND_OK);
    for (int i = 0; i < b.song->sampleCount; ++i) {
        if (b.song->samples[i].cardAddress == 0) continue;
        EXPECT_FALSE(overlaps(blockOf(single), blockOf(b.song->samples[i]))) << i;
    }
    expectNoSampleIsFree(device, *b.song);

    EXPECT_EQ(device.freeSong(*b.song), SND_OK);
    const auto freed = freeBlocks(device);
    EXPECT_EQ(device.freeSong(*b.song), SND_ERR_DRAM_CORRUPT); // twice
    // The copy after its original was freed: its addresses are free memory now.
    EXPECT_EQ(device.freeSong(copy), SND_ERR_DRAM_CORRUPT);
    EXPECT_EQ(freeBlocks(device), freed);
    EXPECT_FALSE(overlaps(blockOf(single), freed.front()));
}

// startSong as freeSong: a song whose samples are no longer on the card (another was prepared
// after it, or it was freed) is not started, so nothing plays another song's samples as noise.
TEST(StartSong, OnlyTheSongPreparedLast) {
    CardRig rig;
    GusDevice& device = rig.device();
    Loaded a = mustLoad(toneSong());
    Loaded b = mustLoad(twoSampleSong(5000));
    ASSERT_EQ(device.prepareSong(*a.song, 0), SND_OK);
    ASSERT_EQ(device.prepareSong(*b.song, 0), SND_OK);
    rig.trace().clear();
    device.startSong(*a.song);
    EXPECT_EQ(a.song->playing, 0);
    EXPECT_EQ(player.song, nullptr);
    EXPECT_TRUE(rig.trace().take().empty()) << "the card's timer was touched";
    const std::vector<int16_t> quiet = rig.run(uint64_t(rig.frameRateHz() / 5));
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), int16_t{0}), std::ptrdiff_t(quiet.size()));

    device.startSong(*b.song); // the one on the card plays
    EXPECT_EQ(b.song->playing, 1);
    device.stopSong(*b.song);
    ASSERT_EQ(device.freeSong(*b.song), SND_OK);
    device.startSong(*b.song); // freed: its samples are gone too
    EXPECT_EQ(b.song->playing, 0);
}
// A song whose card addresses were changed behind the device's back frees nothing at all.
TEST(FreeSong, ChecksEveryBlockBeforeFreeingOne) {
    CardRig rig;
    GusDevice& device = rig.device();
    Loaded song = mustLoad(twoSampleSong(3000));
    ASSERT_EQ(device.prepareSong(*song.song, 0), SND_OK);
    const auto before = freeBlocks(device);
    const uint32_t kept = song.song->samples[1].cardAddress;
    song.song->samples[1].cardAddress = before.front().begin; // a free block
    EXPECT_EQ(device.freeSong(*song.song), SND_ERR_DRAM_CORRUPT);
    EXPECT_EQ(freeBlocks(device), before);
    EXPECT_NE(song.song->samples[0].cardAddress, 0u);
    song.song->samples[1].cardAddress = kept;
    EXPECT_EQ(device.freeSong(*song.song), SND_OK);
}

TEST(DramFree, RefusesABlockThatOverlapsFreeMemory) {
    CardRig rig;
    GusDevice& device = rig.device();
    ASSERT_EQ(device.open(4, 0), SND_OK);
    uint32_t address = 0;
    ASSERT_EQ(device.dramAlloc(1024, address), SND_OK);
    ASSERT_EQ(device.dramFree(1024, address), SND_OK);
    const auto before = freeBlocks(device);
    struct Case {
        uint32_t size, address;
    } cases[] = {
        {1024, address},        // given back twice
        {64, address + 512},    // inside a free block
        {2048, address - 1024}, // reaching into the free block above
        {64, 0},                // below the heap
        {64, 0x100000},         // beyond the card
        {0x100, 0x3FFC0},       // across a bank boundary
        {0x2000000, 0x40020},   // larger than any card
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device.dramFree(c.size, c.address), SND_ERR_DRAM_CORRUPT)
            << c.size << " at " << c.address;
        EXPECT_EQ(freeBlocks(device), before);
    }
}

// Prepare, free, prepare: the second upload places the samples with the loop of the file, not
// with the card addresses of the first, and the song sounds the same.
TEST(PrepareAgain, PlaysExactlyAsTheFirstTime) {
    ModWriter writer = toneSong();
    ModSampleData looped = loopedSine(32, 4);
    looped.loopStartBytes = 64;
    looped.loopLengthBytes = 32;
    writer.sample(2, looped);
    writer.cell(0, 0, 1, 2, 214);
    Loaded loaded = mustLoad(writer);
    struct Run {
        std::vector<int16_t> sound;
        std::vector<uint32_t> loops;
    };
    auto play = [&](CardRig& rig) {
        EXPECT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
        Run run;
        for (int i = 0; i < 2; ++i)
            for (uint32_t field :
                 {loaded.song->samples[i].cardAddress, loaded.song->samples[i].loopStart,
                  loaded.song->samples[i].loopLength})
                run.loops.push_back(field);
        rig.device().startSong(*loaded.song);
        run.sound = rig.run(uint64_t(rig.frameRateHz() / 2));
        rig.device().stopSong(*loaded.song);
        EXPECT_EQ(rig.device().freeSong(*loaded.song), SND_OK);
        return run;
    };
    CardRig first, second;
    const Run one = play(first);
    // The same device again, and a fresh one after a free: both as the first time.
    const Run again = play(first);
    const Run fresh = play(second);
    EXPECT_EQ(again.loops, one.loops);
    EXPECT_EQ(fresh.loops, one.loops);
    EXPECT_TRUE(again.sound == one.sound);
    EXPECT_TRUE(fresh.sound == one.sound);
    // Freed, the sample reads as loaded: the loop as offsets.
    EXPECT_EQ(loaded.song->samples[1].cardAddress, 0u);
    EXPECT_EQ(loaded.song->samples[1].loopStart, 64u);
    EXPECT_EQ(loaded.song->samples[1].loopLength, 32u);
}

// Preparing without freeing (the next open forgets the heap) places the samples the same way.
TEST(PrepareAgain, WithoutAFreeInBetween) {
    Loaded loaded = mustLoad(twoSampleSong(3000));
    CardRig rig;
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    const Sample first = loaded.song->samples[0];
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    EXPECT_EQ(loaded.song->samples[0].cardAddress, first.cardAddress);
    EXPECT_EQ(loaded.song->samples[0].loopStart, first.loopStart);
    EXPECT_EQ(loaded.song->samples[0].loopLength, first.loopLength);
}

class PlayingSong : public ::testing::Test {
protected:
    void SetUp() override {
        loaded = mustLoad(toneSong());
        ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
        rig.device().startSong(*loaded.song);
        rig.run(uint64_t(rig.frameRateHz() / 10));
        ASSERT_EQ(loaded.song->playing, 1);
    }
    // Timer interrupts that still came would tick the Player; none come, and the tick finds no
    // song (and no freed pattern) if one did.
    void expectStopped() {
        EXPECT_EQ(player.song, nullptr);
        EXPECT_EQ(player.patterns, nullptr);
        const uint32_t rows = player.lastRead.count;
        rig.run(uint64_t(rig.frameRateHz() / 5));
        Player::tick();
        EXPECT_EQ(player.lastRead.count, rows);
    }
    CardRig rig;
    Loaded loaded;
};

TEST_F(PlayingSong, ACopyIsNotPlaying) {
    ModSong copy(static_cast<const ModSong&>(*loaded.song));
    EXPECT_EQ(copy.playing, 0);
    const int before = player.masterVolume;
    copy.setMasterVolume(before / 2);
    EXPECT_EQ(int(player.masterVolume), before);
    loaded.song->setMasterVolume(before / 2); // the playing one still reaches the Player
    EXPECT_EQ(int(player.masterVolume), before / 2);
    rig.device().stopSong(*loaded.song);
}

TEST_F(PlayingSong, AssigningOverItStopsItFirst) {
    Loaded other = mustLoad(twoSampleSong(100));
    static_cast<ModSong&>(*loaded.song) = static_cast<const ModSong&>(*other.song);
    EXPECT_EQ(loaded.song->playing, 0);
    expectStopped();
}

TEST_F(PlayingSong, DestroyingItStopsItFirst) {
    loaded.song.reset();
    expectStopped();
}

TEST_F(PlayingSong, DestroyingTheDeviceFirstLetsGoOfTheSong) {
    rig.destroyDevice();
    EXPECT_EQ(loaded.song->playing, 0);
    EXPECT_EQ(loaded.song->playback, nullptr);
    loaded.song.reset(); // must not reach the device
    EXPECT_EQ(player.song, nullptr);
}

// On a device that never opened (or whose open failed): not one port access.
TEST(ClosedDevice, TouchesNoPort) {
    CardRig rig(CardConfig{}, std::nullopt); // no ULTRASND: open fails before any port
    GusDevice& device = rig.device();
    Loaded loaded = mustLoad(toneSong());
    EXPECT_EQ(device.prepareSong(*loaded.song, 0), SND_ERR_NO_ENV);
    device.startSong(*loaded.song);
    EXPECT_EQ(loaded.song->playing, 0);
    device.stopSong(*loaded.song);
    Sample& sample = loaded.song->samples[0];
    device.playSample(4, 7, sample);
    device.stopVoice(4);
    EXPECT_EQ(device.uploadSample(sample), SND_ERR_NO_CARD);
    EXPECT_EQ(device.freeSong(*loaded.song), SND_ERR_NO_CARD);
    EXPECT_EQ(rig.trace().size(), 0u);

    // Open, then shut down: closed again.
    rig.environment().set("ULTRASND", ultrasndFor(CardConfig{}));
    ASSERT_EQ(device.prepareSong(*loaded.song, 0), SND_OK);
    device.shutdown();
    rig.trace().clear();
    device.startSong(*loaded.song);
    device.stopSong(*loaded.song);
    device.playSample(4, 7, sample);
    device.stopVoice(4);
    EXPECT_EQ(device.freeSong(*loaded.song), SND_ERR_NO_CARD);
    EXPECT_EQ(rig.trace().size(), 0u);
}

// A device that never opened has no voices: nothing to hand out, nothing taken.
TEST(ClosedDevice, AllocVoiceOnAFreshDevice) {
    CardRig rig;
    EXPECT_EQ(rig.device().allocVoice(), -1);
    EXPECT_EQ(rig.device().voiceMap, 0u);
    rig.device().releaseVoice(~0u);
    rig.device().resetVoices();
    EXPECT_EQ(rig.device().voiceMap, 0u);
    EXPECT_EQ(rig.trace().size(), 0u);
}

TEST(OpenCounts, RefusedBeforeAnythingIsWritten) {
    const std::pair<int32_t, int32_t> cases[] = {{-1, 0},
                                                 {0, -1},
                                                 {-20, 40},
                                                 {40, -20},
                                                 {INT32_MAX, 1},
                                                 {1, INT32_MAX},
                                                 {INT32_MIN, INT32_MIN},
                                                 {INT32_MAX, INT32_MAX},
                                                 {16, 17},
                                                 {33, 0}};
    for (auto [music, extra] : cases) {
        CardRig rig;
        EXPECT_EQ(rig.device().open(music, extra), SND_ERR_TOO_MANY_VOICES)
            << music << " + " << extra;
        EXPECT_EQ(rig.trace().size(), 0u) << music << " + " << extra;
        EXPECT_EQ(rig.device().voiceMap, 0u);
        EXPECT_EQ(rig.device().voiceCount, 0);
    }
}

TEST(PlaySample, RefusedWithoutAnUploadedSampleOrATakenVoice) {
    CardRig rig;
    GusDevice& device = rig.device();
    ASSERT_EQ(device.open(4, 2), SND_OK); // 14 voices, 4 and up free
    Sample uploaded;
    uploaded.data = new uint8_t[256]();
    uploaded.length = 256;
    uploaded.period = 428;
    uploaded.volume = 64;
    ASSERT_EQ(device.uploadSample(uploaded), SND_OK);
    const int32_t voice = device.allocVoice();
    ASSERT_EQ(voice, 4);
    Sample never;
    never.data = new uint8_t[256]();
    never.length = 256;
    never.loopLength = 256;
    Sample stale = uploaded;
    stale.loopLength = stale.cardAddress + 100000; // end far beyond the sample
    struct Case {
        const char* what;
        int32_t voice;
        Sample* sample;
    } cases[] = {{"never uploaded", voice, &never},
                 {"end beyond the sample", voice, &stale},
                 {"voice -1", -1, &uploaded},
                 {"voice 32", 32, &uploaded},
                 {"voice 40", 40, &uploaded},
                 {"voice not taken", 5, &uploaded},
                 {"voice above the count", 20, &uploaded}};
    for (const Case& c : cases) {
        rig.trace().clear();
        device.playSample(c.voice, 7, *c.sample);
        EXPECT_EQ(rig.trace().size(), 0u) << c.what;
    }
    for (int32_t bad : {-1, 14, 32, 1000}) {
        device.stopVoice(bad);
        EXPECT_EQ(rig.trace().size(), 0u) << bad;
    }
    device.playSample(voice, 7, uploaded); // and the right call plays
    EXPECT_GT(rig.trace().size(), 0u);
    EXPECT_FALSE(rig.cardVoice(4).control & 0x03);
}

} // namespace
} // namespace gf1::test

// 15-sample MODs: recognised by their layout, loaded with four channels and 15 samples.
#include "support/LoadSong.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

ModWriter soundtrackerSong() {
    ModWriter mod(4);
    mod.orders({0, 1, 0}).sample(1, {.data = {1, 2, 3, 4}, .volume = 40});
    mod.sample(15, {.data = {5, 6}, .loopStartBytes = 0, .loopLengthBytes = 2});
    mod.cell(0, 0, 0, 1, 428).cell(1, 63, 3, 15, 856, 0xF, 3);
    return mod;
}

TEST(StkLoader, LoadsTheLayout) {
    std::vector<uint8_t> bytes = soundtrackerBytes(soundtrackerSong());
    ASSERT_TRUE(StkSong::looksLike(bytes.data(), bytes.size()));
    Loaded loaded = loadStkBytes(bytes);
    ASSERT_EQ(loaded.result, SND_OK);
    const Song& song = *loaded.song;
    EXPECT_EQ(song.channelCount, 4);
    EXPECT_EQ(song.sampleCount, 15);
    EXPECT_EQ(song.songLength, 3);
    EXPECT_EQ(song.patternCount, 2);
    EXPECT_EQ(song.effectSet, EFFECT_SET_SOUNDTRACKER);
    EXPECT_EQ(song.samples[0].volume, 40);
    EXPECT_EQ(song.samples[0].length, 4u);
    EXPECT_EQ(song.samples[0].data[3], 4);
    EXPECT_EQ(song.samples[14].length, 2u);
    EXPECT_EQ(song.samples[14].data[1], 6);
    const uint8_t* cell = song.patterns[1] + (63 * 4 + 3) * 4;
    EXPECT_EQ((std::vector<int>{cell[0], cell[1], cell[2], cell[3]}),
              (std::vector<int>{15, 26, 0xF, 3}));
    EXPECT_EQ(song.pans[1], 12);
}

// The content check refuses what is no 15-sample MOD.
TEST(StkLoader, ContentCheckRefusesOtherFiles) {
    const std::vector<uint8_t> good = soundtrackerBytes(soundtrackerSong());
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"31-sample MOD", soundtrackerSong().bytes()},
        {"control byte in the title", with(3, 0x07)},
        {"control byte in a sample name", with(20 + 30 * 4 + 2, 0x01)},
        {"volume above 64", with(20 + 30 * 2 + 25, 65)},
        {"song length 0", with(StkSong::SONG_LENGTH_OFFSET, 0)},
        {"song length 129", with(StkSong::SONG_LENGTH_OFFSET, 129)},
        {"order beyond the patterns", with(StkSong::ORDERS_OFFSET + 5, 9)},
        {"order 64", with(StkSong::ORDERS_OFFSET + 5, 64)},
        {"sample number above 15", with(StkSong::PATTERNS_OFFSET, 0x10)},
        {"period out of range", with(StkSong::PATTERNS_OFFSET, 0x0F)},
        {"cut in the patterns", {good.begin(), good.begin() + 600 + 1500}},
        {"S3M", S3mWriter(4).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StkSong::looksLike(c.bytes.data(), c.bytes.size()));
    }
}

TEST(StkLoader, ShortFilesFailToRead) {
    const std::vector<uint8_t> good = soundtrackerBytes(soundtrackerSong());
    EXPECT_EQ(loadStkBytes({good.begin(), good.begin() + 300}).result, SND_ERR_READ);
    EXPECT_EQ(loadStkBytes({good.begin(), good.begin() + 1000}).result, SND_ERR_READ);
    EXPECT_EQ(loadStkBytes({good.begin(), good.end() - 1}).result, SND_ERR_READ);
}

} // namespace
} // namespace gf1::test

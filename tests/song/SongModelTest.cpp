// The song model: pattern counting, deep copies and self-assignment.
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

TEST(SongModel, PatternCountUsesEveryOrderEntry) {
    ModWriter mod(4);
    mod.orders({0, 1, 2, 3}).order(100, 9);
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(loaded.song->patternCount, 10);
}

TEST(SongModel, CopyIsDeepAndSelfAssignmentKeepsTheData) {
    ModWriter mod(4);
    mod.orders({0, 1}).cell(1, 2, 3, 4, 428, 0xC, 0x20);
    mod.sample(4, {.data = {1, 2, 3, 4}, .volume = 40});
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    ModSong copy(*static_cast<ModSong*>(loaded.song.get()));
    ASSERT_NE(copy.samples, loaded.song->samples);
    ASSERT_NE(copy.patterns[1], loaded.song->patterns[1]);
    EXPECT_EQ(copy.samples[3].data[2], 3);
    EXPECT_NE(copy.samples[3].data, loaded.song->samples[3].data);
    EXPECT_EQ(copy.patterns[1][(2 * 4 + 3) * 4 + 3], 0x20);
    EXPECT_EQ(copy.file, nullptr);

    ModSong& same = copy; // a self-assignment the compiler can't see as one
    copy = same;
    EXPECT_EQ(copy.samples[3].data[2], 3);
    Sample& sample = copy.samples[3];
    const Sample& itself = sample;
    sample = itself;
    EXPECT_EQ(sample.data[0], 1);
    EXPECT_EQ(sample.volume, 40);
}

TEST(SongModel, DestroyingAFailedOrUnloadedSongIsSafe) {
    {
        ModSong missing("/nonexistent/gf1play/x.mod");
        EXPECT_EQ(missing.load(), SND_ERR_FILE_NOT_FOUND);
    }
    { ModSong neverLoaded(GF1PLAY_TEST_DATA "/corpus/bugsquish--corpses.mod"); }
    Loaded cut = loadModBytes(std::vector<uint8_t>(2000, 0));
    EXPECT_EQ(cut.result, SND_ERR_UNKNOWN_FORMAT);
}

// A MOD song whose k-th sample-data allocation fails.
class ShortOfMemory : public ModSong {
public:
    ShortOfMemory(const char* path, int failAt) : ModSong(path), failAt_(failAt) {}
    int calls = 0;

private:
    uint8_t* allocateSampleData(uint32_t bytes) override {
        return ++calls == failAt_ ? nullptr : ModSong::allocateSampleData(bytes);
    }
    int failAt_;
};

// No memory for a sample's data: the load says so, takes no later sample's data from this one's
// place, and the song is destroyed (and copied) safely.
TEST(SongModel, SampleDataAllocationFailure) {
    test::ModWriter writer(4);
    writer.orders({0});
    for (int number = 1; number <= 3; ++number) {
        test::ModSampleData data;
        data.data.assign(size_t(100 * number), uint8_t(number));
        writer.sample(number, data);
    }
    test::TempFile file(writer.bytes(), ".mod");
    for (int failAt = 1; failAt <= 3; ++failAt) {
        SCOPED_TRACE(failAt);
        ShortOfMemory song(file.path().c_str(), failAt);
        EXPECT_EQ(song.load(), SND_ERR_NO_MEMORY);
        EXPECT_EQ(song.calls, failAt);
        for (int i = 0; i < failAt - 1; ++i) {
            ASSERT_NE(song.samples[i].data, nullptr);
            EXPECT_EQ(song.samples[i].data[0], uint8_t(i + 1));
        }
        EXPECT_EQ(song.samples[failAt - 1].data, nullptr);
        ModSong copy(song);
        EXPECT_EQ(copy.samples[failAt - 1].data, nullptr);
    }
    ShortOfMemory enough(file.path().c_str(), 0);
    EXPECT_EQ(enough.load(), SND_OK);
    EXPECT_EQ(enough.calls, 3);
}

} // namespace
} // namespace gf1::test

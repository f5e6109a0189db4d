// The song model: pattern counting, deep copies and self-assignment.
#include "support/LoadSong.h"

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

} // namespace
} // namespace gf1::test

// Every real module of the test corpus loads with the channel count its tag gives.
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

TEST(Corpus, EveryFileLoads) {
    auto files = corpusFiles();
    ASSERT_GE(files.size(), 20u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readWholeFile(path);
        ASSERT_GT(bytes.size(), 1084u);
        int expected = ModSong::channelsForTag(&bytes[1080]);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(loaded.song->channelCount, expected);
        EXPECT_TRUE(expected == 4 || expected == 6 || expected == 8);
        for (int k = 0; k < loaded.song->sampleCount; ++k) {
            const Sample& s = loaded.song->samples[k];
            EXPECT_EQ(s.length == 0, s.data == nullptr);
            EXPECT_LE(s.volume, 64);
        }
    }
}

} // namespace
} // namespace gf1::test

// Every real IT of the test data loads, with the counts its header gives and sane samples.
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

int field16(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

TEST(ItCorpus, EveryFileLoadsWithItsHeaderCounts) {
    auto files = itCorpusFiles();
    ASSERT_EQ(files.size(), 14u);
    int compressed = 0, sixteenBit = 0, stereo = 0, pingPong = 0, instrumentMode = 0,
        sampleMode = 0, envelopes = 0, continuing = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readWholeFile(path);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        const ItSong& song = asIt(loaded);
        EXPECT_EQ(song.orderCount, field16(bytes, 0x20));
        EXPECT_EQ(song.instrumentCount, field16(bytes, 0x22));
        EXPECT_EQ(song.sampleCount, field16(bytes, 0x24));
        EXPECT_EQ(song.patternCount, field16(bytes, 0x26));
        EXPECT_GE(song.channelCount, 3);
        EXPECT_LE(song.channelCount, 23);
        (song.header.instrumentMode() ? instrumentMode : sampleMode) += 1;
        for (int i = 0; i < song.instrumentCount; ++i) {
            if (song.instruments[i].volumeEnvelope.flags & IT_ENVELOPE_ON) ++envelopes;
            if (song.instruments[i].newNoteAction == IT_NNA_CONTINUE) ++continuing;
        }
        for (int k = 0; k < song.sampleCount; ++k) {
            const Sample& s = song.samples[k];
            EXPECT_EQ(s.length == 0, s.data == nullptr);
            if (s.flags & SAMPLE_LOOPED) {
                EXPECT_GT(s.loopLength, 0u);
                EXPECT_LE(s.loopStart + s.loopLength, s.length);
            }
            if (s.length == 0) continue;
            if (s.flags & SAMPLE_16BIT) ++sixteenBit;
            if (s.flags & SAMPLE_BIDIRECTIONAL) ++pingPong;
            compressed += song.sampleInfo[k].compressed;
            stereo += song.sampleInfo[k].stereo;
            EXPECT_FALSE(song.sampleInfo[k].unsignedSource);
        }
    }
    // what the corpus README says it holds
    EXPECT_EQ(stereo, 7);
    EXPECT_GT(compressed, 0);
    EXPECT_GT(sixteenBit, 0);
    EXPECT_GT(pingPong, 0);
    EXPECT_GT(instrumentMode, 0);
    EXPECT_GT(sampleMode, 0);
    EXPECT_GT(envelopes, 0);
    EXPECT_GT(continuing, 0);
}

} // namespace
} // namespace gf1::test

// Every real XM of the test data loads, with the counts its header gives and sane samples.
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

int field16(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

TEST(XmCorpus, EveryFileLoadsWithItsHeaderCounts) {
    auto files = xmCorpusFiles();
    ASSERT_GE(files.size(), 20u);
    int sixteenBit = 0, pingPong = 0, linear = 0, amiga = 0, envelopes = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readWholeFile(path);
        ASSERT_GT(bytes.size(), 336u);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        const XmSong& song = asXm(loaded);
        EXPECT_EQ(song.songLength, field16(bytes, XmWriter::songLengthOffset));
        EXPECT_EQ(song.declaredChannels, field16(bytes, XmWriter::channelsOffset));
        EXPECT_EQ(song.patternCount, field16(bytes, XmWriter::patternCountOffset));
        EXPECT_EQ(song.instrumentCount, field16(bytes, XmWriter::instrumentCountOffset));
        EXPECT_GE(song.channelCount, 1);
        EXPECT_LE(song.channelCount, song.declaredChannels);
        EXPECT_GE(song.initialTempo, 32);
        (song.linearFrequencies ? linear : amiga) += 1;

        int samples = 0;
        for (int i = 0; i < song.instrumentCount; ++i) {
            const XmInstrument& ins = song.instruments[i];
            EXPECT_EQ(ins.firstSample, samples);
            samples += ins.sampleCount;
            if (ins.volumeEnvelope.flags & XM_ENVELOPE_ON) ++envelopes;
        }
        EXPECT_EQ(song.sampleCount, samples);
        for (int k = 0; k < song.sampleCount; ++k) {
            const Sample& s = song.samples[k];
            EXPECT_EQ(s.length == 0, s.data == nullptr);
            EXPECT_LE(s.volume, 64);
            if (s.flags & SAMPLE_LOOPED) {
                EXPECT_GT(s.loopLength, 0u);
                EXPECT_LE(s.loopStart + s.loopLength, s.length);
            }
            if (s.flags & SAMPLE_16BIT) ++sixteenBit;
            if (s.flags & SAMPLE_BIDIRECTIONAL) ++pingPong;
        }
        // every note of every stored pattern names a note, a key off or nothing
        for (int p = 0; p < song.patternCount; ++p)
            for (int row = 0; row < song.rowsOf(p); ++row)
                for (int j = 0; j < song.channelCount; ++j)
                    ASSERT_LE(song.cellAt(p, row, j).note, XM_KEY_OFF);
    }
    // the corpus covers what its README says it does
    EXPECT_GT(sixteenBit, 0);
    EXPECT_GT(pingPong, 0);
    EXPECT_GT(linear, 0);
    EXPECT_GT(amiga, 0);
    EXPECT_GT(envelopes, 0);
}

} // namespace
} // namespace gf1::test

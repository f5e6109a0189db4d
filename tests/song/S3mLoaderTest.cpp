// The S3M loader on fixtures built in code: channels, orders, samples, pans, patterns.
#include "sequencer/s3m/S3mPlayback.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

const uint8_t* cellOf(const Song& song, int pattern, int row, int channel) {
    return song.patterns[pattern] + (size_t(row) * size_t(song.channelCount) + size_t(channel)) * 5;
}

S3mCell noteCell(int instrument) {
    return {s3mNote(4, 0), uint8_t(instrument), S3M_NO_VOLUME, 0, 0};
}

TEST(S3mLoader, HeaderValues) {
    S3mWriter writer(4);
    writer.speed(3).tempo(150).globalVolume(48).sample(1, {.data = {0x80, 0x80}});
    writer.cell(0, 0, 3, noteCell(1));
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    const Song& song = *loaded.song;
    EXPECT_EQ(song.effectSet, EFFECT_SET_S3M);
    EXPECT_EQ(song.cellBytes, 5);
    EXPECT_EQ(song.initialSpeed, 3);
    EXPECT_EQ(song.initialTempo, 150);
    EXPECT_EQ(song.globalVolume, 48);
    EXPECT_EQ(song.masterVolume, 255);
    EXPECT_EQ(song.channelCount, 4);
    EXPECT_EQ(song.songLength, 1);
    EXPECT_EQ(song.sampleCount, 1);
}

// Header speeds and tempos that mean nothing take the defaults.
TEST(S3mLoader, OutOfRangeSpeedAndTempo) {
    struct Case {
        int speed, tempo, wantSpeed, wantTempo;
    } cases[] = {{0, 20, 6, 125}, {255, 31, 6, 125}, {31, 32, 31, 32}, {1, 255, 1, 255}};
    for (const Case& c : cases) {
        S3mWriter writer(1);
        writer.speed(c.speed).tempo(c.tempo).globalVolume(99);
        Loaded loaded = loadS3m(writer);
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(loaded.song->initialSpeed, c.wantSpeed);
        EXPECT_EQ(loaded.song->initialTempo, c.wantTempo);
        EXPECT_EQ(loaded.song->globalVolume, 64);
    }
}

// Disabled (+128), unused (255) and AdLib (16..31) channels take no voice; the enabled sample
// channels are packed in order, and trailing ones no cell uses are dropped.
TEST(S3mLoader, ChannelsMapToVoicesInOrder) {
    S3mWriter writer(8);
    writer.channelSetting(1, 0x81).channelSetting(2, 16).channelSetting(4, 255);
    writer.cell(0, 0, 0, noteCell(1)).cell(0, 1, 3, noteCell(2)).cell(0, 2, 5, noteCell(3));
    writer.cell(0, 3, 1, noteCell(4)); // a disabled channel's cell is dropped
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    const Song& song = *loaded.song;
    // enabled: 0, 3, 5, 6, 7 -> voices 0..4; the last used is channel 5, voice 2
    ASSERT_EQ(song.channelCount, 3);
    EXPECT_EQ(cellOf(song, 0, 0, 0)[1], 1);
    EXPECT_EQ(cellOf(song, 0, 1, 1)[1], 2);
    EXPECT_EQ(cellOf(song, 0, 2, 2)[1], 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(cellOf(song, 0, 3, v)[0], s3m::NOTE_NONE);
}

TEST(S3mLoader, ThirtyTwoChannelsAllUsed) {
    S3mWriter writer(32);
    for (int c = 0; c < 32; ++c)
        writer.cell(0, c, c, noteCell(1));
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(loaded.song->channelCount, 32);
    EXPECT_EQ(cellOf(*loaded.song, 0, 31, 31)[1], 1);
}

// Cells: absent fields are empty; the five bytes as stored.
TEST(S3mLoader, PatternUnpacking) {
    S3mWriter writer(2);
    writer.cell(0, 5, 1, {s3mNote(5, 11), 3, 40, s3mCommand('D'), 0x0F});
    writer.cell(0, 63, 0, {S3M_NOTE_CUT, 0, S3M_NO_VOLUME, 0, 0});
    writer.cell(0, 7, 0, {S3M_NO_NOTE, 0, 12, 0, 0});
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    const Song& song = *loaded.song;
    const uint8_t* c = cellOf(song, 0, 5, 1);
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3], c[4]}),
              (std::vector<int>{0x5B, 3, 40, 4, 0x0F}));
    EXPECT_EQ(cellOf(song, 0, 63, 0)[0], s3m::NOTE_CUT);
    c = cellOf(song, 0, 7, 0);
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3], c[4]}),
              (std::vector<int>{0xFF, 0, 12, 0, 0}));
    c = cellOf(song, 0, 6, 1);
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3], c[4]}),
              (std::vector<int>{0xFF, 0, 0xFF, 0, 0}));
}

// 254 is skipped, 255 ends the list; a jump's order number follows the entry it named.
TEST(S3mLoader, OrderListCompaction) {
    S3mWriter writer(1);
    writer.orders({0, 254, 2, 1, 255, 3, 254, 254});
    writer.cell(0, 0, 0, {S3M_NO_NOTE, 0, S3M_NO_VOLUME, s3mCommand('B'), 3});
    writer.cell(1, 0, 0, {S3M_NO_NOTE, 0, S3M_NO_VOLUME, s3mCommand('B'), 1});
    writer.cell(2, 0, 0, {S3M_NO_NOTE, 0, S3M_NO_VOLUME, s3mCommand('B'), 6});
    writer.patterns(4);
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    const Song& song = *loaded.song;
    ASSERT_EQ(song.songLength, 3);
    EXPECT_EQ((std::vector<int>{song.orders[0], song.orders[1], song.orders[2]}),
              (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(cellOf(song, 0, 0, 0)[4], 2); // entry 3 (pattern 1) is played third
    EXPECT_EQ(cellOf(song, 1, 0, 0)[4], 1); // entry 1 (skip) goes on at entry 2
    EXPECT_EQ(cellOf(song, 2, 0, 0)[4], 0); // past the end: the song's start
}

// Orders naming patterns the file doesn't have play one empty pattern after the file's own.
TEST(S3mLoader, MissingPatternIsEmpty) {
    S3mWriter writer(1);
    writer.orders({0, 5, 200, 255}).cell(0, 0, 0, noteCell(1));
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    ASSERT_EQ(loaded.song->patternCount, 2);
    EXPECT_EQ(
        (std::vector<int>{loaded.song->orders[0], loaded.song->orders[1], loaded.song->orders[2]}),
        (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(cellOf(*loaded.song, 1, 0, 0)[0], s3m::NOTE_NONE);
    EXPECT_EQ(cellOf(*loaded.song, 0, 0, 0)[1], 1);
}

// Unsigned data (the standard) become signed for the card; signed files stay as they are;
// 16-bit frames count two bytes, loops count frames and end one past the last.
TEST(S3mLoader, SampleData) {
    S3mWriter unsignedFile(1);
    unsignedFile.sample(1, {.data = {0x00, 0x80, 0xFF, 0x7F},
                            .c4Speed = 0x12345678,
                            .looped = true,
                            .loopBegin = 1,
                            .loopEnd = 4,
                            .name = "lead"});
    unsignedFile.sample(2, {.data = {0x00, 0x80, 0xFF, 0x7F},
                            .sixteenBit = true,
                            .looped = true,
                            .loopBegin = 0,
                            .loopEnd = 9});
    Loaded loaded = loadS3m(unsignedFile);
    ASSERT_EQ(loaded.result, SND_OK);
    const Sample& byte = loaded.song->samples[0];
    ASSERT_EQ(byte.length, 4u);
    EXPECT_EQ((std::vector<int>{byte.data[0], byte.data[1], byte.data[2], byte.data[3]}),
              (std::vector<int>{0x80, 0x00, 0x7F, 0xFF}));
    EXPECT_EQ(byte.flags, SAMPLE_LOOPED);
    EXPECT_EQ(byte.loopStart, 1u);
    EXPECT_EQ(byte.loopLength, 3u);
    EXPECT_EQ(byte.c4Speed, 0x5678u); // the low 16 bits
    const Sample& word = loaded.song->samples[1];
    ASSERT_EQ(word.length, 4u);
    EXPECT_EQ(word.flags, SAMPLE_16BIT | SAMPLE_LOOPED);
    EXPECT_EQ((std::vector<int>{word.data[0], word.data[1], word.data[2], word.data[3]}),
              (std::vector<int>{0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(word.loopStart, 0u);
    EXPECT_EQ(word.loopLength, 4u); // the loop end is cut to the sample's 2 frames
    EXPECT_EQ(static_cast<const S3mSong&>(*loaded.song).details.sampleNames[0], "lead");

    S3mWriter signedFile(1);
    signedFile.signedSamples(true).sample(1, {.data = {0x00, 0x80}});
    loaded = loadS3m(signedFile);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(loaded.song->samples[0].data[1], 0x80);
    EXPECT_EQ(loaded.song->samples[0].flags, 0);
}

// AdLib instruments and loops of fewer than two frames: no data, no loop.
TEST(S3mLoader, WhatIsNotPlayed) {
    S3mWriter writer(1);
    writer.sample(1, {.data = {1, 2, 3, 4}, .type = 2});
    writer.sample(2, {.data = {1, 2, 3, 4}, .looped = true, .loopBegin = 2, .loopEnd = 3});
    Loaded loaded = loadS3m(writer);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(loaded.song->samples[0].length, 0u);
    EXPECT_EQ(loaded.song->samples[1].flags, 0);
}

// Pans: stereo defaults by the channel's side, mono in the middle; a pan table only where the
// file has room for it before its first block, and only entries with bit 5 set.
TEST(S3mLoader, DefaultPans) {
    std::array<uint8_t, 32> table{};
    table.fill(0x80);
    table[0] = 0x20 | 0x0A;
    table[1] = 0x20 | 0x01;
    struct Case {
        const char* name;
        bool stereo, withTable;
        size_t gap;
        std::vector<int> pans;
    } cases[] = {
        {"stereo", true, false, 0, {3, 12, 3, 12}},
        {"mono", false, false, 0, {7, 7, 7, 7}},
        {"table", true, true, 32, {10, 1, 3, 12}},
        {"table without room", true, true, 10, {3, 12, 3, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3mWriter writer(4);
        writer.stereo(c.stereo).cell(0, 0, 3, noteCell(1));
        if (c.withTable) writer.panTable(table).firstBlockGap(c.gap);
        Loaded loaded = loadS3m(writer);
        ASSERT_EQ(loaded.result, SND_OK);
        const Song& song = *loaded.song;
        EXPECT_EQ((std::vector<int>(song.pans, song.pans + 4)), c.pans);
    }
}

TEST(S3mLoader, Refusals) {
    std::vector<uint8_t> good = S3mWriter(1).bytes();
    std::vector<uint8_t> noMark = good;
    noMark[0x2C] = 'X';
    Loaded refused = loadS3mBytes(noMark);
    EXPECT_EQ(refused.result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_STREQ(refused.song->loadFailure().refusal, "no S3M signature \"SCRM\" at byte 44");
    EXPECT_EQ(loadS3mBytes({good.begin(), good.begin() + 0x50}).result, SND_ERR_READ);
    // the pointer lists cut off
    EXPECT_EQ(loadS3mBytes({good.begin(), good.begin() + 0x61}).result, SND_ERR_READ);
    EXPECT_EQ(loadS3m(S3mWriter(1)).result, SND_OK);
    Loaded missing;
    missing.song = std::make_unique<S3mSong>("/nonexistent/song.s3m");
    EXPECT_EQ(missing.song->load(), SND_ERR_FILE_NOT_FOUND);
}

size_t paragraphAt(const std::vector<uint8_t>& bytes, size_t pointer) {
    return size_t(bytes[pointer] | bytes[pointer + 1] << 8) * 16;
}

// A file cut anywhere before the end of its last block is refused, at the byte where it ends
// and in the first block it lost; the padding after the last sample is not needed.
TEST(S3mLoader, EveryCutIsAShortReadThatSaysWhere) {
    S3mWriter writer(1);
    writer.cell(0, 0, 0, noteCell(1)).sample(1, {.data = std::vector<uint8_t>(100, 0x80)});
    writer.sample(2, {.data = std::vector<uint8_t>(30, 0x80)});
    const std::vector<uint8_t> whole = writer.bytes();
    const size_t instrument2 = paragraphAt(whole, 0x62 + 2);
    const size_t pattern = paragraphAt(whole, 0x62 + 4);
    const size_t data1 = paragraphAt(whole, paragraphAt(whole, 0x62) + 0x0E);
    const size_t end = paragraphAt(whole, instrument2 + 0x0E) + 30;
    ASSERT_GT(data1, pattern);
    struct Case {
        size_t cut;
        LoadPart part;
        int index;
    } named[] = {
        {0x20, LoadPart::Header, 0},           {0x61, LoadPart::Orders, 0},
        {0x63, LoadPart::Header, 0},           {instrument2 + 8, LoadPart::SampleHeaders, 2},
        {pattern + 1, LoadPart::Patterns, 0},  {pattern + 5, LoadPart::Patterns, 0},
        {data1 + 40, LoadPart::SampleData, 1}, {end - 1, LoadPart::SampleData, 2},
    };
    for (const Case& c : named) {
        Loaded loaded = loadS3mBytes({whole.begin(), whole.begin() + std::ptrdiff_t(c.cut)});
        ASSERT_EQ(loaded.result, SND_ERR_READ) << c.cut;
        EXPECT_EQ(loaded.song->loadFailure().part, c.part) << c.cut;
        EXPECT_EQ(loaded.song->loadFailure().index, c.index) << c.cut;
    }
    for (size_t cut = 0; cut < end; ++cut) {
        Loaded loaded = loadS3mBytes({whole.begin(), whole.begin() + std::ptrdiff_t(cut)});
        ASSERT_EQ(loaded.result, SND_ERR_READ) << "cut at " << cut;
        ASSERT_NE(loaded.song->loadFailure().part, LoadPart::None) << "cut at " << cut;
        ASSERT_EQ(loaded.song->loadFailure().endByte, int64_t(cut));
    }
    Loaded unpadded = loadS3mBytes({whole.begin(), whole.begin() + std::ptrdiff_t(end)});
    ASSERT_EQ(unpadded.result, SND_OK);
    EXPECT_EQ(unpadded.song->samples[1].length, 30u);
}

TEST(S3mCorpus, EveryFileLoads) {
    auto files = s3mCorpusFiles();
    ASSERT_EQ(files.size(), 9u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        const Song& song = *loaded.song;
        EXPECT_GE(song.channelCount, 1);
        EXPECT_LE(song.channelCount, 32);
        int withData = 0;
        for (int k = 0; k < song.sampleCount; ++k) {
            const Sample& s = song.samples[k];
            EXPECT_EQ(s.length == 0, s.data == nullptr);
            EXPECT_LE(s.volume, 64);
            withData += s.length != 0;
        }
        EXPECT_GT(withData, 0);
    }
}

} // namespace
} // namespace gf1::test

// The DSM loader: header fields, the layout offsets, refused counts and files cut short.
#include "support/LoadSong.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

TEST(DsmHeader, MagicMustMatchExactly) {
    for (const char* magic : {"DSM", "dsm", "DSn"}) {
        SCOPED_TRACE(magic);
        EXPECT_EQ(loadDsm(DsmWriter().magic(magic)).result, SND_ERR_UNKNOWN_FORMAT);
    }
    EXPECT_EQ(loadDsm(DsmWriter()).result, SND_OK);
}

TEST(DsmHeader, MasterVolumeScaling) {
    struct Case {
        int raw, volume;
    } cases[] = {{100, 255}, {50, 127}, {1, 2}, {0, 0}, {101, 255}, {255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Loaded loaded = loadDsm(DsmWriter().masterVolume(c.raw));
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(loaded.song->masterVolume, c.volume);
    }
}

TEST(DsmHeader, CountsTheSongModelCannotHoldAreRefused) {
    EXPECT_EQ(loadDsm(DsmWriter(0, 1)).result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(loadDsm(DsmWriter(33, 1)).result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(loadDsm(DsmWriter(4, 1).songLength(0)).result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(loadDsm(DsmWriter(4, 1).songLength(129)).result, SND_ERR_UNKNOWN_FORMAT);
    Loaded widest = loadDsm(DsmWriter(32, 1).songLength(128));
    ASSERT_EQ(widest.result, SND_OK);
    EXPECT_EQ(widest.song->channelCount, 32);
    EXPECT_EQ(widest.song->songLength, 128);
}

TEST(DsmLayout, OffsetsFollowTheCounts) {
    // N = 4, L = 10, highest order 5: P = 6, a 192-byte skipped block, headers at 270
    DsmWriter dsm(4, 2);
    dsm.orders({0, 1, 2, 5, 3, 3, 4, 1, 0, 2}).headerExtra(0x5A).pan(0, 0).pan(1, 15).pan(2, 0x27);
    dsm.sample(1, {.data = {1, 2, 3, 4},
                   .width = 16,
                   .finetune = 0x37,
                   .volume = 99,
                   .loopStart = 1,
                   .loopLength = 3});
    dsm.sample(2, {.data = {5, 6, 7}, .loopStart = 0, .loopLength = 2});
    dsm.cell(5, 63, 3, {2, 121, 0x13, 0xC0});
    ASSERT_EQ(dsm.sampleHeadersOffset(), 270u);
    Loaded loaded = loadDsm(dsm);
    ASSERT_EQ(loaded.result, SND_OK);
    auto& song = static_cast<DsmSong&>(*loaded.song);
    EXPECT_EQ(song.patternCount, 6);
    EXPECT_EQ(song.patternBytes, 1024);
    EXPECT_EQ(song.effectSet, 1);
    EXPECT_EQ(song.headerExtra, 0x5A);
    EXPECT_EQ(song.pans[1], 15);
    EXPECT_EQ(song.pans[2], 7); // only the low nibble is a pan
    EXPECT_EQ(song.orders[3], 5);
    EXPECT_EQ(song.orders[10], 0);
    const uint8_t* cell = song.patterns[5] + (63 * 4 + 3) * 4;
    EXPECT_EQ(cell[0], 2);
    EXPECT_EQ(cell[1], 121); // cells are stored as they are read
    EXPECT_EQ(cell[2], 0x13);
    EXPECT_EQ(cell[3], 0xC0);

    const Sample& wide = song.samples[0];
    EXPECT_EQ(wide.flags, SAMPLE_16BIT | SAMPLE_LOOPED);
    EXPECT_EQ(wide.length, 4u);
    EXPECT_EQ(wide.finetuneBase, 7 * 60);
    EXPECT_EQ(wide.volume, 64);
    EXPECT_EQ(wide.loopStart, 1u);
    EXPECT_EQ(wide.loopLength, 3u);
    EXPECT_EQ(wide.data[3], 4);
    EXPECT_EQ(song.samples[1].flags, 0); // loop length 2 is no loop
    EXPECT_EQ(song.samples[1].data[0], 5);
}

TEST(DsmLayout, EmptySampleReadsNoDataAndNoSamplesAtAll) {
    DsmWriter dsm(2, 3);
    dsm.sample(1, {.data = {1, 2}}).sample(3, {.data = {9}});
    Loaded loaded = loadDsm(dsm);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(loaded.song->samples[1].data, nullptr);
    EXPECT_EQ(loaded.song->samples[2].data[0], 9);

    Loaded none = loadDsm(DsmWriter(4, 0));
    ASSERT_EQ(none.result, SND_OK);
    EXPECT_EQ(none.song->sampleCount, 0);
}

TEST(DsmTruncation, EveryCutGivesTheErrorOfItsRegion) {
    DsmWriter dsm(2, 2);
    dsm.orders({0, 1}).sample(1, {.data = std::vector<uint8_t>(30, 1)});
    dsm.sample(2, {.data = std::vector<uint8_t>(10, 2)});
    const std::vector<uint8_t> whole = dsm.bytes();
    ASSERT_EQ(loadDsmBytes(whole).result, SND_OK);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // before the magic is whole the file is no DSM; after it every cut is a short read
        SoundError expected = cut < 3 ? SND_ERR_UNKNOWN_FORMAT : SND_ERR_READ;
        std::vector<uint8_t> head(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        ASSERT_EQ(loadDsmBytes(head).result, expected) << "cut at " << cut;
    }
}

} // namespace
} // namespace gf1::test

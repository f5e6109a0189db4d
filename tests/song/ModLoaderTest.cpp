// The MOD loader: tags, periods, cell conversion, header fields and files cut short.
#include "song/PeriodTable.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

TEST(ModTags, ChannelCountFromTag) {
    struct Case {
        const char* tag;
        int channels;
    } cases[] = {
        {"M.K.", 4},
        {"M!K!", 4},
        {"FLT4", 4},
        {"4CHN", 4},
        {"6CHN", 6},
        {"8CHN", 8},
        {"CD81", 8},
        {"OKTA", 8},
        {"16CN", 16},
        {"32CN", 32},
        {"10CH", 10},
        {"12CH", 12},
        {" 8CH", 8},
        {"+9CH", 9},
        {"2xCH", 2},
        // unknown, or a count the song model can't hold
        {"m.k.", 0},
        {"M.K ", 0},
        {"00CH", 0},
        {"33CH", 0},
        {"99CH", 0},
        {"-1CH", 0},
        {"ABCH", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(ModSong::channelsForTag(reinterpret_cast<const uint8_t*>(c.tag)), c.channels);
    }
}

TEST(ModTags, FileWithUnknownTagIsRefused) {
    for (const char* tag : {"m.k.", "33CH", "00CH"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(loadMod(ModWriter(4).tag(tag)).result, SND_ERR_UNKNOWN_FORMAT);
    }
    Loaded ten = loadMod(ModWriter(10).tag("10CH"));
    ASSERT_EQ(ten.result, SND_OK);
    EXPECT_EQ(ten.song->channelCount, 10);
    EXPECT_EQ(ten.song->patternBytes, 10 * 256);
}

TEST(ModPeriods, PeriodToNote) {
    struct Case {
        int period, note;
    } cases[] = {{0, 0},     {1712, 2}, {856, 26}, {56, 120}, {55, 0},  {4000, 2},
                 {1000, 22}, {57, 120}, {60, 118}, {1713, 2}, {4095, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(ModSong::periodToNote(c.period), c.note);
    }
}

TEST(ModCells, DiskCellIsConvertedInPlace) {
    ModWriter mod(4);
    mod.cell(0, 0, 0, 18, 0, 0xC, 0x40)
        .cell(0, 63, 3, 31, 428, 0xF, 0x7D)
        .cell(0, 5, 1, 1, 1000, 0, 0);
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    auto cellAt = [&](int row, int channel) {
        const uint8_t* c = loaded.song->patterns[0] + (row * 4 + channel) * 4;
        return std::array<int, 4>{c[0], c[1], c[2], c[3]};
    };
    EXPECT_EQ(cellAt(0, 0), (std::array<int, 4>{18, 0, 12, 0x40}));
    EXPECT_EQ(cellAt(63, 3), (std::array<int, 4>{31, 50, 15, 0x7D}));
    EXPECT_EQ(cellAt(5, 1), (std::array<int, 4>{1, 22, 0, 0}));
}

TEST(ModHeader, SampleFieldsAndDefaults) {
    ModWriter mod(8);
    mod.orders({0, 0, 0});
    mod.sample(1, {.data = std::vector<uint8_t>(8, 1), .finetune = 0xF5, .volume = 70});
    mod.sample(2, {.data = std::vector<uint8_t>(16, 2), .loopStartBytes = 4, .loopLengthBytes = 2});
    mod.sample(3, {.data = std::vector<uint8_t>(16, 3),
                   .finetune = 15,
                   .loopStartBytes = 6,
                   .loopLengthBytes = 4});
    mod.sample(5, {.data = {9, 8}});
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    const Song& song = *loaded.song;
    EXPECT_EQ(song.sampleCount, 31);
    EXPECT_EQ(song.songLength, 3);
    EXPECT_EQ(song.masterVolume, 255);
    EXPECT_EQ(song.effectSet, 0);
    EXPECT_EQ(song.patternCells, 8u * 64);
    const uint8_t pans[8] = {3, 12, 12, 3, 3, 12, 12, 3};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(song.pans[j], pans[j]) << j;

    // junk in the finetune's high nibble is dropped; volumes above 64 are cut
    EXPECT_EQ(song.samples[0].finetuneBase, 5 * 60);
    EXPECT_EQ(song.samples[0].volume, 64);
    EXPECT_EQ(song.samples[0].flags, 0);
    // a loop of one word is no loop; two words are
    EXPECT_EQ(song.samples[1].flags, 0);
    EXPECT_EQ(song.samples[1].loopLength, 2u);
    EXPECT_EQ(song.samples[2].flags, SAMPLE_LOOPED);
    EXPECT_EQ(song.samples[2].loopStart, 6u);
    EXPECT_EQ(song.samples[2].loopLength, 4u);
    EXPECT_EQ(song.samples[2].finetuneBase, 900);
    // an empty sample reads nothing: sample 5's data follow sample 3's at once
    EXPECT_EQ(song.samples[3].length, 0u);
    EXPECT_EQ(song.samples[3].data, nullptr);
    ASSERT_EQ(song.samples[4].length, 2u);
    EXPECT_EQ(song.samples[4].data[0], 9);
    EXPECT_EQ(song.samples[4].data[1], 8);
}

TEST(ModHeader, SongLengthIsBroughtIntoRange) {
    struct Case {
        int raw, length;
    } cases[] = {{0, 1}, {1, 1}, {128, 128}, {129, 128}, {255, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Loaded loaded = loadMod(ModWriter(4).songLength(c.raw));
        ASSERT_EQ(loaded.result, SND_OK);
        EXPECT_EQ(loaded.song->songLength, c.length);
    }
}

TEST(ModPatterns, CountComesFromAll128Orders) {
    ModWriter mod(4);
    mod.orders({0, 1, 2, 3, 4, 5}).order(127, 7);
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_EQ(loaded.song->patternCount, 8);
    EXPECT_EQ(loaded.song->songLength, 6);

    // a file that holds only the six patterns the played part uses is cut short
    EXPECT_EQ(loadMod(mod.patternsInFile(6)).result, SND_ERR_READ);
}

TEST(ModTruncation, EveryCutGivesTheErrorOfItsRegion) {
    ModWriter mod(4);
    mod.orders({0, 1}).cell(1, 10, 2, 1, 428, 0xA, 0x0F);
    mod.sample(1, {.data = std::vector<uint8_t>(40, 7)});
    mod.sample(2, {.data = std::vector<uint8_t>(20, 5), .loopStartBytes = 2, .loopLengthBytes = 8});
    const std::vector<uint8_t> whole = mod.bytes();
    ASSERT_EQ(loadModBytes(whole).result, SND_OK);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SoundError expected = SND_ERR_READ;
        // a cut in the order list or the tag leaves a tag that matches nothing
        if (cut > ModWriter::songLengthOffset && cut < ModWriter::patternsOffset)
            expected = SND_ERR_UNKNOWN_FORMAT;
        std::vector<uint8_t> head(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        ASSERT_EQ(loadModBytes(head).result, expected) << "cut at " << cut;
    }
}

TEST(ModFile, MissingFile) {
    ModSong song("/nonexistent/gf1play/missing.mod");
    EXPECT_EQ(song.load(), SND_ERR_FILE_NOT_FOUND);
}

} // namespace
} // namespace gf1::test

namespace gf1::test {
namespace {

// Every period of row 0 reads back as its own note, so a loaded note plays at its file period.
TEST(ModPeriods, LoaderRowIsThePeriodTablesFirstRow) {
    for (int n = 0; n < NOTES_PER_ROW; ++n)
        EXPECT_EQ(ModSong::periodToNote(periodTable[n]), 2 * (n + 1)) << n;
}

} // namespace
} // namespace gf1::test

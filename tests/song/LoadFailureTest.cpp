// What a failed load notes beside its code, and the names a load keeps.
#include "song/DsmRecords.h"
#include "song/ModRecords.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace gf1::test {
namespace {

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(LoadFailure, ModNotesThePartTheIndexAndTheByte) {
    ModWriter writer(4);
    writer.sample(1, {.data = std::vector<uint8_t>(40, 7)});
    writer.sample(3, {.data = std::vector<uint8_t>(20, 5)});
    writer.orders({0, 1});
    const std::vector<uint8_t> whole = writer.bytes();
    const size_t patterns = sizeof(ModHeader), data = patterns + 2 * 1024;
    struct Case {
        size_t size;
        SoundError code;
        LoadPart part;
        int32_t index;
    } cases[] = {
        {0, SND_ERR_READ, LoadPart::Header, 0},
        {19, SND_ERR_READ, LoadPart::Header, 0},
        {20, SND_ERR_READ, LoadPart::SampleHeaders, 1},
        {20 + 30 * 30 + 29, SND_ERR_READ, LoadPart::SampleHeaders, 31},
        {950, SND_ERR_READ, LoadPart::Header, 0},
        {951, SND_ERR_UNKNOWN_FORMAT, LoadPart::Orders, 0},
        {1083, SND_ERR_UNKNOWN_FORMAT, LoadPart::Header, 0},
        {patterns, SND_ERR_READ, LoadPart::Patterns, 0},
        {patterns + 1024 + 1, SND_ERR_READ, LoadPart::Patterns, 1},
        {data + 39, SND_ERR_READ, LoadPart::SampleData, 1},
        {data + 41, SND_ERR_READ, LoadPart::SampleData, 3},
    };
    for (const Case& c : cases) {
        Loaded loaded = loadModBytes(cut(whole, c.size));
        EXPECT_EQ(loaded.result, c.code) << c.size;
        const LoadFailure& failure = loaded.song->loadFailure();
        EXPECT_EQ(failure.part, c.part) << c.size;
        EXPECT_EQ(failure.index, c.index) << c.size;
        EXPECT_EQ(failure.endByte, int64_t(c.size)) << c.size;
        EXPECT_EQ(failure.systemError, 0) << c.size;
    }
    Loaded good = loadModBytes(whole);
    ASSERT_EQ(good.result, SND_OK);
    EXPECT_EQ(good.song->loadFailure().part, LoadPart::None);
    EXPECT_EQ(good.song->loadFailure().refusal, nullptr);

    Loaded wrongTag = loadMod(ModWriter(4).tag("m.k."));
    EXPECT_EQ(wrongTag.result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_STREQ(wrongTag.song->loadFailure().refusal, "no MOD tag at byte 1080");
}

TEST(LoadFailure, DsmNotesThePartAndRefusals) {
    DsmWriter writer(2, 2);
    writer.sample(1, {.data = std::vector<uint8_t>(16, 1)}).sample(2, {.data = {1, 2}});
    const std::vector<uint8_t> whole = writer.bytes();
    const size_t headers = writer.sampleHeadersOffset();
    const size_t patterns = headers + 2 * sizeof(DsmSampleHeader);
    struct Case {
        size_t size;
        LoadPart part;
        int32_t index;
    } cases[] = {
        {10, LoadPart::Header, 0},
        {63, LoadPart::Header, 0},
        {headers + 31, LoadPart::SampleHeaders, 1},
        {headers + 32, LoadPart::SampleHeaders, 2},
        {patterns + 511, LoadPart::Patterns, 0},
        {patterns + 512 + 17, LoadPart::SampleData, 2},
    };
    for (const Case& c : cases) {
        Loaded loaded = loadDsmBytes(cut(whole, c.size));
        EXPECT_EQ(loaded.result, SND_ERR_READ) << c.size;
        EXPECT_EQ(loaded.song->loadFailure().part, c.part) << c.size;
        EXPECT_EQ(loaded.song->loadFailure().index, c.index) << c.size;
        EXPECT_EQ(loaded.song->loadFailure().endByte, int64_t(c.size)) << c.size;
    }
    Loaded noMark = loadDsm(DsmWriter(2, 1).magic("DSM"));
    EXPECT_EQ(noMark.result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_STREQ(noMark.song->loadFailure().refusal, "no DSM mark \"DSm\" at byte 0");
    Loaded wide = loadDsm(DsmWriter(2, 1).channels(33));
    EXPECT_EQ(wide.result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_NE(wide.song->loadFailure().refusal, nullptr);
}

TEST(LoadFailure, OpenAndReadErrorsKeepTheirErrno) {
    ModSong missing("/nonexistent/gf1play/x.mod");
    EXPECT_EQ(missing.load(), SND_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.loadFailure().systemError, ENOENT);

    ModSong folder("/");
    EXPECT_EQ(folder.load(), SND_ERR_READ);
    EXPECT_EQ(folder.loadFailure().systemError, EISDIR);
}

TEST(LoadFailure, TitleAndSampleNamesAreKept) {
    ModWriter mod(4);
    mod.sample(2, {.data = {1, 2}, .name = "0123456789012345678901"}); // all 22 bytes
    Loaded loaded = loadMod(mod);
    ASSERT_EQ(loaded.result, SND_OK);
    EXPECT_STREQ(loaded.song->title(), "gf1play fixture");
    EXPECT_STREQ(loaded.song->samples[1].name, "0123456789012345678901");
    EXPECT_STREQ(loaded.song->samples[0].name, "");

    DsmWriter dsm(2, 1);
    dsm.sample(1, {.data = {1, 2}, .name = "lead"});
    Loaded dsmLoaded = loadDsm(dsm);
    ASSERT_EQ(dsmLoaded.result, SND_OK);
    EXPECT_STREQ(dsmLoaded.song->samples[0].name, "lead");
    EXPECT_STREQ(dsmLoaded.song->title(), "");

    // Copies keep them.
    ModSong copy(*static_cast<ModSong*>(loaded.song.get()));
    EXPECT_STREQ(copy.title(), "gf1play fixture");
    EXPECT_STREQ(copy.samples[1].name, "0123456789012345678901");
}

} // namespace
} // namespace gf1::test

// The format rows: a file's format by its name and content, each row's loader, and the facts
// every loaded song carries whatever its format (title, whether its samples may be reduced).
#include "song/SongFormat.h"
#include "song/PrintableText.h"
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace gf1::test {
namespace {

std::string nameOf(const SongFormat* format) {
    return format != nullptr ? format->name : "none";
}

constexpr const char* STK = "MOD (15 samples, Soundtracker)";

ModWriter soundtrackerSong() {
    ModWriter mod(4);
    mod.orders({0, 0}).sample(3, {.data = std::vector<uint8_t>(40, 1), .volume = 30});
    mod.cell(0, 0, 0, 3, 428);
    return mod;
}

S3mWriter s3mSong() {
    S3mWriter s3m(2);
    s3m.sample(1, {.data = std::vector<uint8_t>(64, 0x80), .sixteenBit = true});
    s3m.cell(0, 0, 1, {s3mNote(4, 0), 1, S3M_NO_VOLUME, 0, 0});
    return s3m;
}

// The last three characters, ASCII case folded, no dot looked for.
TEST(SongFormats, ByTheNamesEnding) {
    struct Case {
        const char* name;
        const char* format;
    } cases[] = {
        {"SONG.MOD", "MOD"},
        {"song.Mod", "MOD"},
        {"songmod", "MOD"},
        {"x.MoD", "MOD"},
        {"song.dsm", "DSM"},
        {"SONG.DSM", "DSM"},
        {"dsm", "DSM"},
        {"tune.s3m", "S3M"},
        {"TUNE.S3M", "S3M"},
        {"old.stk", STK},
        {"old.STK", STK},
        {"song.xm", "XM"},
        {"SONG.XM", "XM"},
        {".xM", "XM"},
        {"song.it", "IT"},
        {"SONG.IT", "IT"},
        {"edit", "none"},
        {"songxm", "none"},
        {"xm", "none"},
        {"song.mod.bak", "none"},
        {"od", "none"},
        {"", "none"},
        {"song.m\xC3\x96"
         "d",
         "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(formatForName(c.name)), c.format) << c.name;
}

// The content decides where the name says nothing, and where the name's own format does not take
// the file; DSM's short mark never overrules a name. Content that no format takes is left to the
// name's loader, which says what is wrong with it.
TEST(SongFormats, ByContent) {
    std::vector<uint8_t> markedMod = soundtrackerSong().bytes();
    std::memcpy(markedMod.data(), "DSm", 3); // a MOD whose title starts with DSM's mark
    const std::vector<uint8_t> mod = soundtrackerSong().bytes();
    const std::vector<uint8_t> xm = XmWriter(2).bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* suffix;
        const char* format;
    } cases[] = {
        {"S3M without its ending", s3mSong().bytes(), ".dat", "S3M"},
        {"S3M named .mod", s3mSong().bytes(), ".mod", "S3M"},
        {"S3M named .dsm", s3mSong().bytes(), ".dsm", "S3M"},
        {"MOD named .xm", mod, ".xm", "MOD"},
        {"MOD named .s3m", mod, ".S3M", "MOD"},
        {"MOD named .dsm", mod, ".dsm", "MOD"},
        {"MOD named .stk", mod, ".stk", "MOD"},
        {"XM named .s3m", xm, ".s3m", "XM"},
        {"XM cut inside its ID", {xm.begin(), xm.begin() + 10}, ".xm", "XM"},
        {"text named .xm", std::vector<uint8_t>(5000, 'a'), ".xm", "XM"},
        {"text named .dsm", std::vector<uint8_t>(5000, 'a'), ".dsm", "DSM"},
        {"15-sample MOD named .mod", soundtrackerBytes(soundtrackerSong()), ".mod", STK},
        {"15-sample MOD without ending", soundtrackerBytes(soundtrackerSong()), ".bin", STK},
        {"31-sample MOD", soundtrackerSong().bytes(), ".mod", "MOD"},
        {"MOD whose title is DSM's mark", markedMod, ".bin", "MOD"},
        {"DSM named .mod", DsmWriter(2, 1).bytes(), ".mod", "MOD"},
        {"DSM without its ending", DsmWriter(2, 1).bytes(), ".bin", "DSM"},
        {"text", std::vector<uint8_t>(5000, 'a'), ".txt", "none"},
        {"text named .mod", std::vector<uint8_t>(5000, 'a'), ".mod", "MOD"},
        {"XM without its ending", XmWriter(2).bytes(), ".dat", "XM"},
        {"XM named .mod", XmWriter(2).bytes(), ".mod", "XM"},
        {"IT without its ending", ItWriter().bytes(), ".dat", "IT"},
        {"IT named .mod", ItWriter().bytes(), ".mod", "IT"},
        {"IT named .xm", ItWriter().bytes(), ".xm", "IT"},
        {"empty file", {}, ".bin", "none"},
    };
    for (const Case& c : cases) {
        TempFile file(c.bytes, c.suffix);
        EXPECT_EQ(nameOf(formatOf(file.path())), c.format) << c.what;
    }
    EXPECT_EQ(formatByContent("/nonexistent/gf1play.bin"), nullptr);
}

// Every row holds together: its probe takes its own files, its song loads them, and the loaded
// song's effect set leads back to the row.
TEST(SongFormats, EveryRowLoadsWhatItsProbeTakes) {
    const std::vector<uint8_t> files[] = {
        soundtrackerSong().bytes(), DsmWriter(2, 1).bytes(), s3mSong().bytes(),
        XmWriter(2).bytes(),        ItWriter().bytes(),      soundtrackerBytes(soundtrackerSong())};
    ASSERT_EQ(songFormats().size(), std::size(files));
    for (size_t i = 0; i < std::size(files); ++i) {
        const SongFormat& format = songFormats()[i];
        const std::vector<uint8_t>& bytes = files[i];
        EXPECT_EQ(formatForContent(bytes.data(), bytes.size()), &format) << format.name;
        TempFile file(bytes, ".bin");
        std::unique_ptr<Song> song = createSong(file.path(), format);
        ASSERT_NE(song, nullptr);
        ASSERT_EQ(song->load(), SND_OK) << format.name;
        EXPECT_EQ(song->effectSet, format.effectSet) << format.name;
        EXPECT_EQ(formatOf(*song), &format) << format.name;
    }
}

// The title through one accessor for every format, trailing blanks dropped; the flag that lets
// the card take 16-bit samples as 8-bit, set by the formats whose players did so.
TEST(SongFacts, TitleAndReductionForEveryFormat) {
    std::vector<uint8_t> s3m = s3mSong().bytes();
    std::memcpy(s3m.data(), "A title of 28 characters...\x01", 28); // no NUL in the field
    std::vector<uint8_t> stk = soundtrackerBytes(soundtrackerSong());
    std::memcpy(stk.data(), "Soundtracker tune   ", 20);
    struct Case {
        const char* what;
        Loaded loaded;
        const char* title;
        bool mayBeReduced;
    } cases[] = {
        {"MOD", loadMod(soundtrackerSong()), "gf1play fixture", false},
        {"DSM", loadDsm(DsmWriter(2, 1)), "", false},
        {"15-sample MOD", loadStkBytes(stk), "Soundtracker tune", false},
        {"S3M", loadS3mBytes(s3m), "A title of 28 characters...\x01", true},
        {"XM", loadXm(XmWriter(2).moduleName("An XM tune  ")), "An XM tune", true},
        {"IT", loadIt(ItWriter().songName("An IT tune of 26 letters!!")),
         "An IT tune of 26 letters!!", true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.loaded.result, SND_OK) << c.what;
        EXPECT_STREQ(c.loaded.song->title(), c.title) << c.what;
        EXPECT_EQ(c.loaded.song->samplesMayBeReduced, c.mayBeReduced) << c.what;
    }
    EXPECT_EQ(printableText("tune\x1b[2J \x01  "), "tune.[2J .");
}

} // namespace
} // namespace gf1::test

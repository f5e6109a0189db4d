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

// The title and the samples' names through one accessor for every format, trailing blanks
// dropped from the title (a name is as the file holds it, up to the longest a format has); the
// flag that lets the card take 16-bit samples as 8-bit, set by the formats whose players did so.
TEST(SongFacts, TitleSampleNamesAndReductionForEveryFormat) {
    S3mWriter namedS3m = s3mSong();
    namedS3m.sample(2, {.data = std::vector<uint8_t>(8, 1), .name = "an S3M sample of 27 letters"});
    std::vector<uint8_t> s3m = namedS3m.bytes();
    std::memcpy(s3m.data(), "A title of 28 characters...\x01", 28); // no NUL in the field
    ModWriter mod = soundtrackerSong();
    mod.sample(2, {.data = std::vector<uint8_t>(8, 1), .name = "a MOD sample"});
    std::vector<uint8_t> stk = soundtrackerBytes(mod);
    std::memcpy(stk.data(), "Soundtracker tune   ", 20);
    DsmWriter dsm(2, 2);
    DsmSampleData named;
    named.name = "a DSM sample";
    dsm.sample(2, named);
    // The XM's second instrument's second sample is the song's third: names are the samples'
    // own, not their instruments'.
    XmWriter xm(2);
    xm.moduleName("An XM tune  ");
    XmSampleData sample;
    sample.values = {1};
    XmInstrumentData first, second;
    first.name = second.name = "an instrument";
    sample.name = "one";
    first.samples.push_back(sample);
    sample.name = "two";
    second.samples.push_back(sample);
    sample.name = "three";
    second.samples.push_back(sample);
    xm.instrument(1, first).instrument(2, second);
    ItWriter it;
    it.songName("An IT tune of 26 letters!!");
    it.sample(1, {.values = {1}}).sample(2, {.values = {1}, .name = "an IT sample of 26 letters"});
    struct Case {
        const char* what;
        Loaded loaded;
        const char* title;
        int sample;
        const char* sampleName;
        bool mayBeReduced;
    } cases[] = {
        {"MOD", loadMod(mod), "gf1play fixture", 1, "a MOD sample", false},
        {"DSM", loadDsm(dsm), "", 1, "a DSM sample", false},
        {"15-sample MOD", loadStkBytes(stk), "Soundtracker tune", 1, "a MOD sample", false},
        {"S3M", loadS3mBytes(s3m), "A title of 28 characters...\x01", 1,
         "an S3M sample of 27 letters", true},
        {"XM", loadXm(xm), "An XM tune", 2, "three", true},
        {"IT", loadIt(it), "An IT tune of 26 letters!!", 1, "an IT sample of 26 letters", true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.loaded.result, SND_OK) << c.what;
        EXPECT_STREQ(c.loaded.song->title(), c.title) << c.what;
        EXPECT_STREQ(c.loaded.song->sampleName(c.sample), c.sampleName) << c.what;
        EXPECT_STREQ(c.loaded.song->sampleName(c.loaded.song->sampleCount), "") << c.what;
        EXPECT_STREQ(c.loaded.song->sampleName(-1), "") << c.what;
        EXPECT_EQ(c.loaded.song->samplesMayBeReduced, c.mayBeReduced) << c.what;
    }
    EXPECT_EQ(printableText("tune\x1b[2J \x01  "), "tune.[2J .");
}

} // namespace
} // namespace gf1::test

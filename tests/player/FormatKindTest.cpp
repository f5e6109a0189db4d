// S3M and 15-sample MODs from the command line: --info and --rows; the lines --info gives every
// format.
#include "song/SongFormat.h"
#include "support/LoadSong.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

ModWriter soundtrackerSong() {
    ModWriter mod(4);
    mod.orders({0, 0}).sample(3, {.data = std::vector<uint8_t>(40, 1), .volume = 30});
    mod.cell(0, 0, 0, 3, 428);
    return mod;
}

S3mWriter s3mSong() {
    S3mWriter s3m(3);
    s3m.orders({0, 254, 0, 255}).speed(4).tempo(140).globalVolume(50).stereo(true);
    s3m.sample(1, {.data = std::vector<uint8_t>(64, 0x80),
                   .sixteenBit = true,
                   .c4Speed = 22050,
                   .looped = true,
                   .loopBegin = 4,
                   .loopEnd = 30,
                   .name = "pad"});
    s3m.sample(2, {.data = std::vector<uint8_t>(10, 0x80), .name = "hit"});
    s3m.cell(0, 0, 2, {s3mNote(4, 0), 1, S3M_NO_VOLUME, 0, 0});
    return s3m;
}

TEST(CommandLine, S3mInfo) {
    TempFile file(s3mSong().bytes(), ".s3m");
    ProgramRun info = runGf1play({"--info", file.path()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\nduration: "), std::string::npos) << info.out;
    EXPECT_EQ(info.out.substr(0, info.out.find("duration: ")),
              "file: " + file.path() +
                  "\n"
                  "title: T\n"
                  "format: S3M\n"
                  "tracker: Scream Tracker 3.20\n"
                  "channels: 3 (3 enabled in the header)\n"
                  "song length: 2\n"
                  "patterns: 1\n"
                  "flags: stereo, default pans\n"
                  "speed: 4, tempo: 140, global volume: 50, mixing volume: 48\n"
                  "samples: 2 of 2\n");
    EXPECT_NE(info.out.find("\nsample  1: \"pad\", length 32, loop 4..30, volume 64, C-4 22050 "
                            "Hz, 16-bit\nsample  2: \"hit\", length 10, not looped, volume 64, "
                            "C-4 8363 Hz, 8-bit\n"),
              std::string::npos)
        << info.out;
}

TEST(CommandLine, SoundtrackerInfoAndRows) {
    TempFile file(soundtrackerBytes(soundtrackerSong()), ".mod");
    ProgramRun info = runGf1play({"--info", file.path()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out.substr(0, info.out.find("duration: ")),
              "file: " + file.path() +
                  "\ntitle: gf1play fixture\nformat: MOD (15 samples, Soundtracker)\nchannels: "
                  "4\nsong length: 2\n"
                  "patterns: 1\nsamples: 1\n");
    ProgramRun rows = runGf1play({"--rows", file.path()});
    ASSERT_EQ(rows.status, 0) << rows.err;
    EXPECT_NE(rows.out.find("end 774 "), std::string::npos)
        << rows.out.substr(rows.out.size() - 80);
}

size_t linesStartingWith(const std::string& text, const std::string& key) {
    size_t count = text.compare(0, key.size(), key) == 0;
    for (size_t at = text.find("\n" + key); at != std::string::npos;
         at = text.find("\n" + key, at + 1))
        ++count;
    return count;
}

// One "title:" and one "duration:" line whatever the format, the same keys a reader looks for.
TEST(CommandLine, InfoGivesEveryFormatATitleAndADuration) {
    XmSampleData tone;
    tone.values = std::vector<int>(32, 20);
    XmInstrumentData instrument;
    instrument.samples = {tone};
    XmWriter xm(2);
    xm.moduleName("xm tune").instrument(1, instrument).pattern(0, 16);
    xm.cell(0, 0, 0, {.note = 49, .instrument = 1});
    DsmWriter dsm(2, 1);
    dsm.sample(1, {.data = std::vector<uint8_t>(16, 3)});
    ItWriter it;
    it.songName("it tune").sample(1, {.values = std::vector<int>(32, 20)});
    it.cell(0, 0, 0, {.note = 60, .instrument = 1});
    const std::vector<uint8_t> files[] = {soundtrackerSong().bytes(),
                                          dsm.bytes(),
                                          s3mSong().bytes(),
                                          xm.bytes(),
                                          it.bytes(),
                                          soundtrackerBytes(soundtrackerSong())};
    ASSERT_EQ(std::size(files), songFormats().size()) << "a fixture for every format";
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(songFormats()[i].name);
        TempFile file(files[i], ".bin");
        ProgramRun info = runGf1play({"--info", file.path()});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(std::string("\nformat: ") + songFormats()[i].name + "\n"),
                  std::string::npos);
        EXPECT_EQ(linesStartingWith(info.out, "title: "), 1u) << info.out;
        EXPECT_EQ(linesStartingWith(info.out, "duration: "), 1u) << info.out;
    }
}

TEST(CommandLine, InfoOnEveryS3mCorpusFile) {
    for (const std::string& path : s3mCorpusFiles()) {
        Loaded loaded = loadFile(path);
        ProgramRun info = runGf1play({"--info", path});
        ASSERT_EQ(info.status, 0) << path;
        EXPECT_NE(info.out.find("format: S3M\n"), std::string::npos) << path;
        EXPECT_NE(info.out.find("channels: " + std::to_string(loaded.song->channelCount) + " "),
                  std::string::npos)
            << path;
    }
}

} // namespace
} // namespace gf1::test

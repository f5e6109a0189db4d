// The program as a user runs it: usage, exit codes, messages and --info.
#include "support/LoadSong.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

TEST(CommandLine, UsageVersionAndBadOptions) {
    ProgramRun none = runGf1play({});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.out.find("Usage"), std::string::npos);

    ProgramRun help = runGf1play({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--info"), std::string::npos);

    ProgramRun version = runGf1play({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("gf1play ", 0), 0u);

    ProgramRun bad = runGf1play({"--no-such-option", "x.mod"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--no-such-option"), std::string::npos);
}

TEST(CommandLine, LoadFailuresPrintTheirMessage) {
    ProgramRun missing = runGf1play({"/nonexistent/gf1play/tune.MOD"});
    EXPECT_EQ(missing.out, "File not found\n");
    EXPECT_EQ(missing.status, 1);

    TempFile unknown(ModWriter(4).tag("m.k.").bytes(), ".mod");
    ProgramRun bad = runGf1play({unknown.path()});
    EXPECT_EQ(bad.out, "Unknown module format\n");
    EXPECT_EQ(bad.status, 1);

    std::vector<uint8_t> cut = ModWriter(4).bytes();
    cut.resize(500);
    TempFile shortFile(cut, ".mod");
    EXPECT_EQ(runGf1play({shortFile.path()}).out, "Error reading file\n");

    // a name of no known kind loads nothing and prints nothing on standard output
    ProgramRun other = runGf1play({"/nonexistent/song.mod.bak"});
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.status, 0);
}

TEST(CommandLine, InfoAgreesWithTheFile) {
    ModWriter mod(6);
    mod.orders({0, 2, 1});
    mod.sample(2, {.data = std::vector<uint8_t>(100, 1),
                   .finetune = 0x0F,
                   .volume = 33,
                   .loopStartBytes = 10,
                   .loopLengthBytes = 20,
                   .name = "bass drum"});
    mod.sample(7, {.data = std::vector<uint8_t>(4, 1)});
    mod.sample(9, {.data = {}, .name = "made in 1992"}); // a message in an empty sample's name
    TempFile file(mod.bytes(), ".mod");
    ProgramRun info = runGf1play({"--info", file.path()});
    ASSERT_EQ(info.status, 0) << info.err;
    // Three patterns of 64 rows at speed 6, tempo 125, the first row on tick 6: 1158 ticks of 20
    // ms.
    EXPECT_EQ(info.out.substr(0, info.out.find("sample ")),
              "file: " + file.path() +
                  "\ntitle: gf1play fixture\nformat: MOD\ntag: 6CHN\nchannels: 6\nsong length: "
                  "3\npatterns: 3\nsamples: 2\nduration: 00:23.160\n");
    EXPECT_NE(info.out.find("sample  2: length 100, loop start 10, loop length 20, volume 33, "
                            "finetune -1, 8-bit, looped, \"bass drum\"\n"),
              std::string::npos);
    EXPECT_NE(info.out.find("sample  7: length 4,"), std::string::npos);
    EXPECT_NE(info.out.find("sample  9: \"made in 1992\"\n"), std::string::npos);

    DsmWriter dsm(3, 1);
    dsm.orders({0, 0}).sample(1, {.data = {1, 2, 3, 4}, .width = 16, .name = "snare"});
    TempFile dsmFile(dsm.bytes(), ".DSM");
    ProgramRun dsmInfo = runGf1play({"--info", dsmFile.path()});
    EXPECT_EQ(dsmInfo.out.substr(0, dsmInfo.out.find("sample ")),
              "file: " + dsmFile.path() +
                  "\ntitle: \nformat: DSM\nchannels: 3\nsong length: 2\npatterns: 1\nsamples: "
                  "1\nduration: 00:15.480\n");
    EXPECT_NE(dsmInfo.out.find("16-bit, not looped, \"snare\"\n"), std::string::npos);
}

TEST(CommandLine, InfoOnEveryCorpusFile) {
    for (const std::string& path : corpusFiles()) {
        Loaded loaded = loadFile(path);
        ProgramRun info = runGf1play({"--info", path});
        ASSERT_EQ(info.status, 0) << path;
        EXPECT_NE(info.out.find("channels: " + std::to_string(loaded.song->channelCount) + "\n"),
                  std::string::npos)
            << path;
    }
}

TEST(CommandLine, InfoOnAnXmSong) {
    XmWriter xm(8);
    xm.orders({0, 1, 0}).restart(1).tempo(3, 140).flags(0).moduleName("tiny");
    xm.trackerName("FastTracker v2.00").pattern(1, 32).cell(1, 0, 2, {.note = 49});
    XmInstrumentData lead;
    lead.name = "lead  ";
    lead.samples.resize(2);
    lead.samples[0].values = std::vector<int>(100, 3);
    lead.samples[0].sixteenBit = true;
    lead.samples[0].loopKind = 2;
    lead.samples[0].loopStartBytes = 10;
    lead.samples[0].loopLengthBytes = 50;
    lead.samples[0].name = "wave\x01";
    lead.samples[0].relativeNote = -12;
    lead.samples[0].finetune = -16;
    lead.samples[1].values = {1, 2};
    lead.volume = {.points = {{0, 64}, {10, 0}}, .sustain = 0, .flags = 3};
    lead.fadeout = 256;
    xm.instrument(2, lead);
    TempFile file(xm.bytes(), ".xm");
    ProgramRun info = runGf1play({"--info", file.path()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out.substr(0, info.out.find("instrument ")),
              "file: " + file.path() +
                  "\ntitle: tiny\nformat: XM\ntracker: FastTracker v2.00\nchannels: 3\n"
                  "declared channels: 8\nsong length: 3\nrestart position: 1\npatterns: 2\n"
                  "frequencies: Amiga\nspeed: 3\nBPM: 140\ninstruments: 2\nsamples: 2\n"
                  "duration: 00:08.571\n");
    EXPECT_NE(info.out.find("instrument   2: \"lead\", 2 samples, volume envelope 2 points, "
                            "sustain 0, fadeout 256\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("  sample  1: \"wave.\", length 200, loop start 10, loop length 50, "
                            "16-bit, ping-pong loop, volume 64, finetune -16, relative note -12, "
                            "pan 128\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("  sample  2: \"\", length 2, loop start 0, loop length 0, 8-bit, "
                            "not looped,"),
              std::string::npos)
        << info.out;

    // XM songs play: --rows follows them to their end
    ProgramRun rows = runGf1play({"--rows", file.path()});
    EXPECT_EQ(rows.status, 0) << rows.err;
    EXPECT_NE(rows.out.find("\nend "), std::string::npos) << rows.out;
}

TEST(CommandLine, InfoOnEveryXmCorpusFile) {
    for (const std::string& path : xmCorpusFiles()) {
        Loaded loaded = loadFile(path);
        ProgramRun info = runGf1play({"--info", path});
        ASSERT_EQ(info.status, 0) << path;
        EXPECT_NE(info.out.find("channels: " + std::to_string(loaded.song->channelCount) + "\n"),
                  std::string::npos)
            << path;
        EXPECT_NE(info.out.find("instruments: " + std::to_string(asXm(loaded).instrumentCount)),
                  std::string::npos)
            << path;
    }
}

} // namespace
} // namespace gf1::test

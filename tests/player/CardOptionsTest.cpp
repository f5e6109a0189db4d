// The card's own settings from the command line: its voice count and rate, the port trace, and
// the numbers behind a song the card can't take.
#include "device/gus/CardPlan.h"
#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/DeviceCreation.h"
#include "player/PortTraceFile.h"
#include "player/PrepareFailure.h"
#include "song/ModSong.h"
#include "support/ModWriter.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"
#include "support/XmWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace gf1::test {
namespace {

uint32_t wavRate(const std::string& path) {
    std::vector<uint8_t> bytes = readWholeFile(path);
    if (bytes.size() < 28) return 0;
    return uint32_t(bytes[24]) | uint32_t(bytes[25]) << 8 | uint32_t(bytes[26]) << 16 |
           uint32_t(bytes[27]) << 24;
}

TEST(CardOptions, VoicesSetTheCardsRate) {
    TempFile song(ModWriter(4).bytes(), ".mod");
    uint32_t previous = 0;
    for (const char* voices : {"31", "24", "14"}) {
        TempFile out({}, ".wav");
        ProgramRun run = runGf1play(
            {song.path(), "--render", out.path(), "--seconds", "0.1", "--voices", voices});
        ASSERT_EQ(run.status, 0) << voices << ": " << run.err;
        uint32_t rate = wavRate(out.path());
        EXPECT_GT(rate, previous) << voices; // fewer voices, a faster card
        previous = rate;
    }
    EXPECT_EQ(previous, 44100u);

    // The default for a 4-channel song is the card's least, 14 voices.
    TempFile byDefault({}, ".wav");
    ASSERT_EQ(runGf1play({song.path(), "--render", byDefault.path(), "--seconds", "0.1"}).status,
              0);
    EXPECT_EQ(wavRate(byDefault.path()), 44100u);
}

TEST(CardOptions, ASongWiderThanTheVoicesAskedFor) {
    TempFile song(ModWriter(16).bytes(), ".mod");
    ProgramRun run = runGf1play({song.path(), "--render", "/nonexistent/x.wav", "--voices", "14"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Too many voices for audio device\n");
    EXPECT_EQ(run.err, "gf1play: " + song.path() +
                           ": the song has 16 channels and 0 extra voices were asked for, more "
                           "than --voices 14\n");
}

TEST(CardOptions, TooManyVoicesGivesChannelsExtraAndLimit) {
    TempFile song(ModWriter(8).bytes(), ".mod");
    ProgramRun run =
        runGf1play({song.path(), "--render", "/nonexistent/x.wav", "--extra-voices", "25"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Too many voices for audio device\n");
    EXPECT_EQ(run.err, "gf1play: " + song.path() +
                           ": the song has 8 channels and 25 extra voices were asked for: 33 "
                           "voices, the card plays at most " +
                           std::to_string(DEVICE_VOICE_LIMIT) + "\n");
}

TEST(CardOptions, NotEnoughCardMemorySaysWhatWouldDo) {
    // 31 samples of 12 000 bytes: about 366 KB, more than a 256 KB card.
    ModWriter mod(4);
    for (int k = 1; k <= 31; ++k)
        mod.sample(k, {.data = std::vector<uint8_t>(12000, 1)});
    TempFile song(mod.bytes(), ".mod");
    ProgramRun run =
        runGf1play({song.path(), "--render", "/nonexistent/x.wav", "--card-memory", "256"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Not enough on-board memory for DRAM base cards\n");
    EXPECT_EQ(run.err, "gf1play: " + song.path() +
                           ": the samples need 365 KB of card memory, 256 KB fitted; "
                           "--card-memory 512 would hold it\n");

    // One sample larger than a bank, in a song whose samples must each lie within one bank
    // (none of its format's files can hold one; a song built in code can): the cause says so,
    // not that the card is too small.
    ModWriter two(4);
    two.sample(1, {.data = std::vector<uint8_t>(1000, 1)});
    two.sample(2, {.data = std::vector<uint8_t>(1000, 1)});
    TempFile twoFile(two.bytes(), ".mod");
    ModSong wide(twoFile.path().c_str());
    ASSERT_EQ(wide.load(), SND_OK);
    Sample& large = wide.samples[1];
    large.clear();
    large.length = 300000;
    large.data = new uint8_t[large.length]();
    EXPECT_EQ(prepareCause(SND_ERR_NO_DRAM, wide, 0, 1024),
              "sample 2 is larger than a bank of card memory (293 KB, a bank holds 256 KB), and "
              "each of this song's samples must lie within one bank");
}

// The smallest card the advice names is the smallest on which the driver takes the song.
TEST(CardOptions, MemoryAdviceIsTheDriversPlacement) {
    struct Case {
        const char* name;
        std::vector<int> sampleBytes;
    } cases[] = {
        {"fits 256", {100000, 100000}},
        {"two share a bank, a third takes the next", {130000, 130000, 130000}},
        {"the largest MOD sample takes a bank of its own", {131070, 131070, 1000, 131070}},
        {"four banks and one more", std::vector<int>(9, 130000)},
        {"no card", std::vector<int>(9, 131070)},
        {"five banks' worth in 641 KB", std::vector<int>(5, 131070)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModWriter mod(4);
        for (size_t k = 0; k < c.sampleBytes.size(); ++k)
            mod.sample(int(k) + 1, {.data = std::vector<uint8_t>(size_t(c.sampleBytes[k]), 1)});
        TempFile file(mod.bytes(), ".mod");
        ModSong song(file.path().c_str());
        ASSERT_EQ(song.load(), SND_OK);
        uint32_t smallest = 0;
        for (uint32_t kb : {256u, 512u, 768u, 1024u}) {
            Machine machine(CardConfig{.memoryKb = kb}, MachineThreads::One);
            HostedPlatform hosted(machine);
            GusDevice device(hosted.platform());
            const SoundError result = device.prepareSong(song, 0);
            EXPECT_EQ(device.freeSong(song), SND_OK);
            if (result == SND_OK && smallest == 0) smallest = kb;
        }
        EXPECT_EQ(smallestCardKbFor(song), smallest);
        const std::string cause = prepareCause(SND_ERR_NO_DRAM, song, 0, 256);
        if (smallest > 256) {
            EXPECT_NE(cause.find("; --card-memory " + std::to_string(smallest) + " would hold it"),
                      std::string::npos)
                << cause;
        }
        if (smallest == 0) {
            EXPECT_NE(cause.find("; no card memory size holds it (at most 1024 KB, each sample "
                                 "within one 256 KB bank)"),
                      std::string::npos)
                << cause;
        }
    }
}

// An XM of a 16-bit and an 8-bit sample that instrument 1 and 2 play, 195 KB each, and a third
// instrument that no pattern names.
std::vector<uint8_t> songOfTwoLargeSamples() {
    XmWriter xm(2);
    xm.orders({0});
    for (int k = 1; k <= 3; ++k) {
        XmSampleData sample;
        sample.sixteenBit = k == 1;
        sample.values.assign(k == 3 ? 10000 : k == 1 ? 100000 : 200000, k == 1 ? 3000 : 12);
        XmInstrumentData instrument;
        instrument.samples.push_back(sample);
        xm.instrument(k, instrument);
    }
    xm.cell(0, 0, 0, {49, 1}).cell(0, 0, 1, {49, 2});
    return xm.bytes();
}

// A card smaller than the song: the samples are reduced as on a card with less memory, and the
// run says so once, the level pass's preparation and the render's notwithstanding.
TEST(CardOptions, ReducedSamplesAreSaidOnceAndInTheInfo) {
    TempFile song(songOfTwoLargeSamples(), ".xm");
    TempFile out({}, ".wav");
    ProgramRun small = runGf1play(
        {song.path(), "--render", out.path(), "--seconds", "0.5", "--card-memory", "256"});
    ASSERT_EQ(small.status, 0) << small.err;
    const std::string note = "gf1play: " + song.path() +
                             ": 1 sample stored as 8-bit and 1 at half rate to fit the card's "
                             "256 KB\n";
    EXPECT_EQ(small.err.substr(0, note.size()), note);
    EXPECT_EQ(small.err.find(note, 1), std::string::npos) << small.err;

    ProgramRun info = runGf1play({"--info", song.path(), "--card-memory", "256"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\ncard memory: 401 KB as loaded, 196 KB on a 256 KB card: 1 sample "
                            "left out (never played), 1 stored as 8-bit and 1 at half rate\n"),
              std::string::npos)
        << info.out;

    // On the default card every sample fits as loaded: nothing to say.
    ProgramRun large = runGf1play({song.path(), "--render", out.path(), "--seconds", "0.5"});
    ASSERT_EQ(large.status, 0) << large.err;
    EXPECT_EQ(large.err.find("to fit the card"), std::string::npos) << large.err;
    ProgramRun plain = runGf1play({"--info", song.path()});
    EXPECT_EQ(plain.out.find("card memory:"), std::string::npos) << plain.out;

    ProgramRun rows = runGf1play({"--rows", song.path(), "--card-memory", "256"});
    EXPECT_EQ(rows.status, 2);
    EXPECT_NE(rows.err.find("--card-memory does nothing with --rows"), std::string::npos)
        << rows.err;
}

TEST(CardOptions, PortTraceHasOneLinePerAccess) {
    EXPECT_EQ(formatPortAccess({.frame = 1234,
                                .port = 0x243,
                                .width = 8,
                                .value = 0x4C,
                                .direction = PortDirection::out,
                                .interruptsEnabled = false}),
              "1234 0x243 8 0x4c out IF=0");
    EXPECT_EQ(formatPortAccess({.frame = 0,
                                .port = 0x344,
                                .width = 16,
                                .value = 0xBEEF,
                                .direction = PortDirection::in,
                                .interruptsEnabled = true}),
              "0 0x344 16 0xbeef in IF=1");

    TempFile song(ModWriter(4).bytes(), ".mod");
    TempFile out({}, ".wav"), trace({}, ".txt");
    ProgramRun run = runGf1play(
        {song.path(), "--render", out.path(), "--seconds", "0.2", "--trace-ports", trace.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream lines(trace.path());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "# frame port width value direction interrupt-flag");
    int count = 0, timerInterruptFrames = 0;
    uint64_t lastFrame = 0;
    bool framesInOrder = true;
    while (std::getline(lines, line)) {
        unsigned long long frame = 0;
        unsigned port = 0, value = 0;
        int width = 0, flag = -1, used = 0;
        char direction[4] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%llu 0x%3x %d 0x%x %3s IF=%d%n", &frame, &port, &width,
                              &value, direction, &flag, &used),
                  6)
            << line;
        EXPECT_EQ(size_t(used), line.size()) << line;
        EXPECT_TRUE(width == 8 || width == 16) << line;
        EXPECT_TRUE(std::string(direction) == "in" || std::string(direction) == "out") << line;
        EXPECT_TRUE(flag == 0 || flag == 1) << line;
        framesInOrder = framesInOrder && frame >= lastFrame;
        timerInterruptFrames += frame > 0;
        lastFrame = frame;
        ++count;
    }
    EXPECT_GT(count, 100); // detection, reset, upload and 0.2 s of ticks
    EXPECT_TRUE(framesInOrder);
    EXPECT_GT(timerInterruptFrames, 0); // the ticks happen in card time

    ProgramRun unwritable = runGf1play(
        {song.path(), "--render", out.path(), "--trace-ports", "/nonexistent/dir/t.txt"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("/nonexistent/dir/t.txt: "), std::string::npos);
}

// Several files in one run: each song gets its own voices, and the trace holds every song, each
// from its own header (a new card, its frames from 0).
TEST(CardOptions, SeveralFilesKeepTheirOwnVoicesAndOneTrace) {
    const std::string folder = testing::TempDir() + "gf1play-several-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    TempFile narrow(ModWriter(4).bytes(), ".mod"), wide(ModWriter(16).bytes(), ".mod");
    TempFile other(ModWriter(8).bytes(), ".mod"), trace({}, ".txt");
    ProgramRun run =
        runGf1play({narrow.path(), wide.path(), other.path(), "--render", folder, "--seconds",
                    "0.1", "--voices", "14", "--trace-ports", trace.path()});
    EXPECT_EQ(run.status, 1); // the wide one fails, the others render
    EXPECT_EQ(run.out, "Too many voices for audio device\n");
    EXPECT_NE(run.err.find(wide.path() + ": the song has 16 channels"), std::string::npos);
    auto rendered = [&folder](const TempFile& song) {
        return folder + "/" + std::filesystem::path(song.path()).stem().string() + ".wav";
    };
    EXPECT_EQ(wavRate(rendered(narrow)), 44100u);
    EXPECT_EQ(wavRate(rendered(other)), 44100u);
    EXPECT_FALSE(std::filesystem::exists(rendered(wide)));

    std::ifstream lines(trace.path());
    std::string line;
    int headers = 0, accesses = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("# ", 0) == 0)
            ++headers;
        else
            ++accesses;
    }
    EXPECT_EQ(headers, 3); // one per song, the refused one too
    EXPECT_GT(accesses, 200);
    std::filesystem::remove_all(folder);
}

TEST(CardOptions, DeviceThatCantBeAllocatedIsMessageOne) {
    Machine machine;
    HostedPlatform hosted(machine);
    testing::internal::CaptureStdout();
    auto device = createDevice(hosted.platform(), [](size_t) -> void* { return nullptr; });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not enough system memory\n");
    EXPECT_EQ(device, nullptr);
    EXPECT_NE(createDevice(hosted.platform()), nullptr);
}

} // namespace
} // namespace gf1::test

namespace gf1::test {
namespace {

TEST(CardOptions, PortInEitherFormReachesTheCardAndUltrasnd) {
    TempFile song(ModWriter(4).bytes(), ".mod");
    for (const char* port : {"240", "0x240"}) {
        TempFile out({}, ".wav");
        ProgramRun run = runGf1play(
            {song.path(), "--render", out.path(), "--seconds", "0.1", "--card-port", port},
            {"ULTRASND"});
        EXPECT_EQ(run.status, 0) << port << ": " << run.out << run.err;
    }
    // A ULTRASND of the user's own is used as it is: the card at 240 is not found at 220.
    TempFile out({}, ".wav");
    ProgramRun elsewhere = runGf1play({song.path(), "--render", out.path(), "--card-port", "0x240"},
                                      {"ULTRASND=220,1,1,11,7"});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_EQ(elsewhere.out, "No sound card found\n");
}

TEST(CardOptions, UsageErrorsGoToStandardErrorWithStatusTwo) {
    ProgramRun run = runGf1play({"--rows", "--ticks", "0", "x.mod"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "gf1play: --ticks must be at least 1\nRun 'gf1play --help' for the options.\n");
    ProgramRun conflict = runGf1play({"--info", "--rate", "22050", "x.mod"});
    EXPECT_EQ(conflict.status, 2);
    EXPECT_EQ(conflict.err.substr(0, conflict.err.find('\n')),
              "gf1play: --rate does nothing with --info");
}

} // namespace
} // namespace gf1::test

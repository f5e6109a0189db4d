// The page's C API natively: the frames of a render, the terminal's causes, the voice view's
// record against what the song put on the card, and the keys.
#include "web/WebPlayer.h"

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/LevelPass.h"
#include "player/LoadReport.h"
#include "player/RenderSong.h"
#include "support/DsmWriter.h"
#include "support/ModWriter.h"
#include "support/S3mWriter.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace gf1::test {
namespace {

namespace fs = std::filesystem;

using WebPtr = std::unique_ptr<Gf1Web, void (*)(Gf1Web*)>;

WebPtr open(const std::string& name, const std::vector<uint8_t>& bytes) {
    return WebPtr(gf1_open(name.c_str(), bytes.data(), bytes.size()), gf1_close);
}

// The API writes no file and reads none: each test runs in an empty folder of its own, which
// must stay so.
class WebPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("gf1web-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(folder_);
    }

private:
    fs::path home_, folder_;
};

// `gf1play FILE --render OUT.wav --seconds S`, its frames after the 44-byte header.
std::vector<int16_t> programRender(const std::string& file, double seconds) {
    LoadedSong loaded = readSong(file);
    EXPECT_TRUE(loaded.song) << file;
    if (!loaded.song) return {};
    Machine machine(CardConfig{}, MachineThreads::One);
    HostedPlatform hosted(machine);
    GusDevice device(hosted.platform());
    RenderOptions options;
    options.outPath = "expected.wav";
    options.seconds = seconds;
    EXPECT_EQ(renderSong(device, machine, *loaded.song, options), 0);
    const std::vector<uint8_t> wav = readWholeFile("expected.wav");
    std::vector<int16_t> frames((wav.size() - 44) / 2);
    std::memcpy(frames.data(), wav.data() + 44, frames.size() * 2);
    fs::remove("expected.wav");
    return frames;
}

// A MOD of one pattern at speed 1 and no samples: 64 ticks, 1.28 s.
std::vector<uint8_t> shortSong() {
    ModWriter mod(4);
    mod.cell(0, 0, 0, 0, 0, 0xF, 0x01);
    return mod.bytes();
}

TEST_F(WebPlayerTest, PlaysTheFramesOfARenderInAnyBlockSize) {
    const double seconds = 3;
    TempFile shortFile(shortSong(), ".mod");
    const std::string data = GF1PLAY_TEST_DATA;
    // VOID.mod: the level's first guess over 3 s is not its choice, so the render that checked
    // the guess is made again. The short song ends before the 3 s.
    const std::string turned = data + "/corpus/ironseed-data--VOID.mod";
    {
        LoadedSong loaded = readSong(turned);
        ASSERT_TRUE(loaded.song);
        const auto found = findLevel(*loaded.song, {CardConfig{}, 0, seconds, {}});
        ASSERT_TRUE(found);
        ASSERT_NE(found->masterVolume, masterVolumeFor(found->peakAtFull)) << "no longer turned";
    }
    for (const std::string& path :
         {data + "/corpus/black-box--ein1.mod", turned, data + "/s3m/bb--bb.s3m",
          data + "/xm/ri-li-data--jeu1.xm", shortFile.path()}) {
        SCOPED_TRACE(path);
        const std::vector<int16_t> expected = programRender(path, seconds);
        WebPtr web = open(fs::path(path).filename(), readWholeFile(path));
        ASSERT_FALSE(gf1_failed(web.get()));
        const int volume = gf1_level(web.get(), seconds);
        ASSERT_EQ(gf1_start(web.get(), seconds, volume), SND_OK);
        ASSERT_EQ(gf1_total_frames(web.get()) * 2, double(expected.size()));
        std::vector<int16_t> got(expected.size() + 2000);
        size_t done = 0;
        for (size_t block : {size_t(1), size_t(128), size_t(4097), size_t(999)}) {
            while (done < got.size() / 2) {
                const size_t n = gf1_render(web.get(), got.data() + 2 * done, block);
                done += n;
                if (n < block || block != 999) break;
            }
        }
        got.resize(2 * done);
        EXPECT_TRUE(got == expected);
        EXPECT_EQ(gf1_frame(web.get()), double(done));
    }
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(WebPlayerTest, PlanarFramesAreTheSamplesOver32768) {
    const std::string path = std::string(GF1PLAY_TEST_DATA) + "/corpus/bugsquish--corpses.mod";
    const std::vector<uint8_t> bytes = readWholeFile(path);
    WebPtr ints = open("a.mod", bytes);
    ASSERT_EQ(gf1_start(ints.get(), 2, 200), SND_OK);
    std::vector<int16_t> interleaved(2 * 20000);
    ASSERT_EQ(gf1_render(ints.get(), interleaved.data(), 20000), 20000u);
    WebPtr floats = open("b.mod", bytes); // stops the first: one plays at a time
    EXPECT_EQ(gf1_render(ints.get(), interleaved.data(), 1), 0u);
    ASSERT_EQ(gf1_start(floats.get(), 2, 200), SND_OK);
    std::vector<float> left(20000), right(20000);
    ASSERT_EQ(gf1_render_planar(floats.get(), left.data(), right.data(), 20000), 20000u);
    int differing = 0;
    for (size_t i = 0; i < left.size(); ++i)
        differing += left[i] != interleaved[2 * i] / 32768.0f ||
                     right[i] != interleaved[2 * i + 1] / 32768.0f;
    EXPECT_EQ(differing, 0);
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST_F(WebPlayerTest, ARefusedFileSaysWhatTheTerminalSays) {
    ModWriter small(4);
    small.sample(1, {.data = std::vector<uint8_t>(40, 7)});
    // Samples the card cannot hold: 31 of 64 KB on its 1024 KB.
    ModWriter large(4);
    for (int k = 1; k <= 31; ++k)
        large.sample(k, {.data = std::vector<uint8_t>(65534, uint8_t(k))});
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string message, cause;
        bool whole = true; // false: the cause begins so
    } cases[] = {
        {"empty.mod", {}, "Error reading file", "an empty file"},
        {"cut.mod", cut(small.bytes(), 500), "Error reading file",
         "cut short at byte 500, in the header of sample 17"},
        // The list of what was looked for grows with the formats; its start says it all.
        {"notes.txt", std::vector<uint8_t>(2000, 'a'), "", "not a module of a known format (",
         false},
        {"some/folder/large.mod", large.bytes(), "Not enough on-board memory for DRAM base cards",
         "the samples need 1985 KB of card memory, 1024 KB fitted; no card memory size holds it "
         "(at most 1024 KB, each sample within one 256 KB bank)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebPtr web = open(c.name, c.bytes);
        if (!gf1_failed(web.get())) {
            EXPECT_EQ(gf1_start(web.get(), 1, -1), SND_ERR_NO_DRAM);
            EXPECT_EQ(gf1_render(web.get(), nullptr, 10), 0u);
        }
        EXPECT_TRUE(gf1_failed(web.get()));
        EXPECT_EQ(gf1_error_message(web.get()), c.message);
        const std::string cause = gf1_error_cause(web.get());
        EXPECT_EQ(c.whole ? cause : cause.substr(0, c.cause.size()), c.cause);
        EXPECT_TRUE(fs::is_empty(fs::current_path())) << "the file stays behind";
    }
}

TEST_F(WebPlayerTest, TheBytesLoadNotAFileOfTheirName) {
    ASSERT_TRUE(writeWholeFile("mine.mod", shortSong()));
    const std::vector<uint8_t> zeros(3000, 0);
    WebPtr web = open("mine.mod", zeros);
    EXPECT_TRUE(gf1_failed(web.get()));
    TempFile zeroFile(zeros, ".mod");
    EXPECT_EQ(std::string(gf1_error_cause(web.get())), readSong(zeroFile.path()).cause);
    EXPECT_EQ(readWholeFile("mine.mod"), shortSong());
}

// rafkill's song3.xm does not fit the page's 1024 KB as loaded; the page says what the terminal
// says, and --info's line is in the details.
TEST_F(WebPlayerTest, AReducedSongSaysHowTheCardHoldsIt) {
    const std::string path = std::string(GF1PLAY_TEST_DATA) + "/xm/rafkill-data--song3.xm";
    WebPtr web = open("song3.xm", readWholeFile(path));
    ASSERT_FALSE(gf1_failed(web.get()));
    EXPECT_EQ(std::string(gf1_note(web.get())), "") << "nothing is on the card yet";
    EXPECT_NE(std::string(gf1_info(web.get())).find("\ncard memory: "), std::string::npos);
    ASSERT_EQ(gf1_start(web.get(), 1, 200), SND_OK);
    EXPECT_EQ(std::string(gf1_note(web.get())),
              "1 sample stored as 8-bit and 6 at half rate to fit the card's 1024 KB");

    WebPtr fits = open(
        "ein1.mod", readWholeFile(std::string(GF1PLAY_TEST_DATA) + "/corpus/black-box--ein1.mod"));
    ASSERT_EQ(gf1_start(fits.get(), 1, 200), SND_OK);
    EXPECT_EQ(std::string(gf1_note(fits.get())), "");
}

int32_t field(const std::vector<int32_t>& record, int voice, int which) {
    return record[size_t(GF1_VOICES_HEADER + voice * GF1_VOICE_FIELDS + which)];
}

std::vector<int32_t> voicesAfter(Gf1Web* web, size_t frames) {
    std::vector<int16_t> pcm(2 * frames);
    EXPECT_EQ(gf1_render(web, pcm.data(), frames), frames);
    std::vector<int32_t> record(GF1_VOICES_HEADER + GF1_VOICES_MAX * GF1_VOICE_FIELDS, -7);
    gf1_voices(web, record.data());
    return record;
}

TEST_F(WebPlayerTest, TheVoiceViewNamesTheSampleAndItsFrames) {
    // Channel 0 loops sample 2 (frames 200..800) at period 428, channel 1 plays sample 1 once.
    ModWriter mod(4);
    mod.sample(1, {.data = std::vector<uint8_t>(4000, 30), .name = "one shot"});
    mod.sample(2, {.data = std::vector<uint8_t>(1000, 60),
                   .loopStartBytes = 200,
                   .loopLengthBytes = 600,
                   .name = "looped"});
    mod.cell(0, 0, 0, 2, 428);
    mod.cell(0, 0, 1, 1, 214);
    WebPtr web = open("voices.mod", mod.bytes());
    ASSERT_EQ(gf1_start(web.get(), 1, 255), SND_OK);
    // The first row sounds on the sixth tick, 0.1 s in.
    const std::vector<int32_t> record = voicesAfter(web.get(), 8000);
    EXPECT_EQ(record[GF1_VOICES_FRAME_LOW], 8000);
    EXPECT_EQ(record[GF1_VOICES_FRAME_HIGH], 0);
    EXPECT_EQ(record[GF1_VOICES_COUNT], 14);
    EXPECT_EQ(gf1_rate_hz(web.get()), 617400.0 / 14);
    EXPECT_EQ(field(record, 0, GF1_VOICE_SAMPLE), 2);
    EXPECT_EQ(field(record, 0, GF1_VOICE_FREQUENCY), 192); // period 428 at 14 voices
    EXPECT_EQ(field(record, 0, GF1_VOICE_LOOP_START), 200);
    EXPECT_EQ(field(record, 0, GF1_VOICE_LOOP_END), 800);
    EXPECT_GE(field(record, 0, GF1_VOICE_POSITION), 200);
    EXPECT_LT(field(record, 0, GF1_VOICE_POSITION), 800);
    EXPECT_NE(field(record, 0, GF1_VOICE_CONTROL) & 0x08, 0); // looping
    EXPECT_EQ(field(record, 0, GF1_VOICE_PAN), 3);
    EXPECT_EQ(field(record, 1, GF1_VOICE_SAMPLE), 1);
    EXPECT_EQ(field(record, 1, GF1_VOICE_FREQUENCY), 384);
    EXPECT_EQ(field(record, 1, GF1_VOICE_CONTROL) & 0x08, 0);
    EXPECT_EQ(field(record, 1, GF1_VOICE_PAN), 12);
    EXPECT_EQ(field(record, 2, GF1_VOICE_SAMPLE), 0);
    EXPECT_EQ(field(record, 2, GF1_VOICE_POSITION), -1);
    EXPECT_EQ(std::string(gf1_sample_name(web.get(), 2)), "looped");
    EXPECT_EQ(std::string(gf1_sample_name(web.get(), 32)), "");
    // The numbers are the chip's own where it has them.
    const size_t tail = GF1_VOICES_HEADER + 14 * GF1_VOICE_FIELDS;
    EXPECT_EQ(record[tail], -7) << "nothing past the active voices";
}

TEST_F(WebPlayerTest, ASixteenBitVoiceCountsFramesNotBytes) {
    S3mWriter s3m(1);
    std::vector<uint8_t> data(2 * 3000);
    for (size_t i = 0; i < data.size(); i += 2)
        data[i + 1] = 0x40;
    s3m.sample(
        1, {.data = data, .sixteenBit = true, .looped = true, .loopBegin = 1000, .loopEnd = 2500});
    s3m.cell(0, 0, 0, {.note = s3mNote(4, 0), .instrument = 1});
    WebPtr web = open("wide.s3m", s3m.bytes());
    ASSERT_EQ(gf1_start(web.get(), 1, 255), SND_OK);
    const std::vector<int32_t> record = voicesAfter(web.get(), 20000);
    EXPECT_EQ(field(record, 0, GF1_VOICE_SAMPLE), 1);
    EXPECT_NE(field(record, 0, GF1_VOICE_CONTROL) & 0x04, 0); // 16-bit data
    EXPECT_EQ(field(record, 0, GF1_VOICE_LOOP_START), 1000);
    EXPECT_EQ(field(record, 0, GF1_VOICE_LOOP_END), 2500);
    EXPECT_GE(field(record, 0, GF1_VOICE_POSITION), 1000);
    EXPECT_LT(field(record, 0, GF1_VOICE_POSITION), 2500);
}

TEST_F(WebPlayerTest, TheKeysMoveThePositionAndTheVolume) {
    ModWriter mod(4);
    mod.orders({0, 1, 2});
    // A DSM holds no title: the page shows the file's name.
    EXPECT_EQ(std::string(gf1_title(open("plain.dsm", DsmWriter(2, 1).bytes()).get())),
              "plain.dsm");
    WebPtr web = open("keys.mod", mod.bytes());
    EXPECT_EQ(std::string(gf1_title(web.get())), "gf1play fixture");
    ASSERT_EQ(gf1_start(web.get(), 0, 100), SND_OK);
    EXPECT_EQ(gf1_song_length(web.get()), 3);
    gf1_step_position(web.get(), -1);
    EXPECT_EQ(gf1_position(web.get()), 0);
    gf1_step_position(web.get(), 1);
    gf1_step_position(web.get(), 1);
    EXPECT_EQ(gf1_position(web.get()), 2);
    EXPECT_EQ(gf1_row(web.get()), 0);
    gf1_step_position(web.get(), -1);
    EXPECT_EQ(gf1_position(web.get()), 1);
    gf1_set_master_volume(web.get(), 300);
    EXPECT_EQ(gf1_master_volume(web.get()), 255);
    gf1_set_master_volume(web.get(), -4);
    EXPECT_EQ(gf1_master_volume(web.get()), 0);
    // Three patterns of 64 rows at speed 6, tempo 125: 23.04 s, and nothing after.
    EXPECT_NEAR(gf1_song_seconds(web.get()), 23.04, 0.2);
    const size_t total = size_t(gf1_total_frames(web.get()));
    std::vector<int16_t> pcm(2 * (total + 100));
    EXPECT_EQ(gf1_render(web.get(), pcm.data(), total + 100), total);
    EXPECT_EQ(gf1_render(web.get(), pcm.data(), 100), 0u);
}

} // namespace
} // namespace gf1::test

// WAV and FLAC files of the card's output, read back through libsndfile.
#include "audio/FileSink.h"
#include "audio/WavFile.h"
#include "audio/WavHeader.h"
#include "audio/WavStream.h"
#include "emu/Machine.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace gf1::test {
namespace {

// Frames of a voice sweeping a ramp of bytes, from the software card.
std::vector<int16_t> renderedFrames(Machine& machine, size_t frames) {
    auto reg8 = [&](uint8_t reg, uint8_t value) {
        machine.out8(0x323, reg);
        machine.out8(0x325, value);
    };
    auto reg16 = [&](uint8_t reg, uint16_t value) {
        machine.out8(0x323, reg);
        machine.out16(0x324, value);
    };
    reg8(0x4C, 0x01);
    reg8(0x4C, 0x07);
    machine.out8(0x220, 0x08);
    for (uint32_t a = 0; a < 256; ++a) {
        reg16(0x43, uint16_t(a));
        reg8(0x44, 0);
        machine.out8(0x327, uint8_t(a * 3));
    }
    machine.out8(0x322, 0);
    reg16(0x01, 0x0733);
    reg16(0x02, 0);
    reg16(0x03, 0);
    reg16(0x04, 0x0001); // end at sample 255: address bits 19..7 = 1,
    reg16(0x05, 0xFE00); // bits 6..0 = 0x7F
    reg16(0x09, 0xF000);
    reg8(0x0C, 4);
    reg8(0x00, 0x08);
    std::vector<int16_t> out(2 * frames);
    machine.render(out.data(), frames);
    return out;
}

std::vector<int16_t> readBack(const std::string& path, SF_INFO& info) {
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    std::vector<int16_t> samples(size_t(info.frames * info.channels));
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

TEST(FileSinkTest, WritesReadableWavAndFlacAtTheCardsRate) {
    Machine machine;
    std::vector<int16_t> frames = renderedFrames(machine, 5000);
    ASSERT_NE(std::count(frames.begin(), frames.end(), int16_t{0}), std::ptrdiff_t(frames.size()));
    for (const char* suffix : {".wav", ".FLAC"}) {
        TempFile file({}, suffix);
        {
            FileSink sink(file.path(), FileSink::wholeHertz(machine.frameRateHz()));
            ASSERT_TRUE(sink.ok()) << sink.error();
            EXPECT_TRUE(sink.write(frames.data(), 3000));
            EXPECT_TRUE(sink.write(frames.data() + 6000, 2000));
            EXPECT_EQ(sink.framesWritten(), 5000u);
        } // the destructor finishes the file
        SF_INFO info;
        std::vector<int16_t> back = readBack(file.path(), info);
        EXPECT_EQ(info.samplerate, 44100) << suffix;
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK,
                  std::string(suffix) == ".wav" ? SF_FORMAT_WAV : SF_FORMAT_FLAC);
        EXPECT_TRUE(back == frames) << suffix;
    }
}

TEST(FileSinkTest, FractionalRatesRoundDownAndErrorsAreReported) {
    EXPECT_EQ(FileSink::wholeHertz(617400.0 / 32), 19293u);
    EXPECT_EQ(FileSink::wholeHertz(617400.0 / 14), 44100u);
    EXPECT_EQ(FileSink::wholeHertz(617400.0 / 31), 19916u);

    FileSink unknown("/tmp/gf1play-sink.ogg", 44100);
    EXPECT_FALSE(unknown.ok());
    EXPECT_NE(unknown.error().find(".wav"), std::string::npos);
    int16_t frame[2] = {1, 2};
    EXPECT_FALSE(unknown.write(frame, 1));

    FileSink unwritable("/nonexistent-dir/out.wav", 44100);
    EXPECT_FALSE(unwritable.ok());
    EXPECT_NE(unwritable.error().find("/nonexistent-dir/out.wav"), std::string::npos);

    TempFile file({}, ".wav");
    FileSink sink(file.path(), 19293);
    ASSERT_TRUE(sink.ok());
    EXPECT_TRUE(sink.write(frame, 1));
    sink.finish();
    sink.finish();
    EXPECT_FALSE(sink.write(frame, 1)) << "finished";
    SF_INFO info;
    EXPECT_EQ(readBack(file.path(), info).size(), 2u);
    EXPECT_EQ(info.samplerate, 19293);
}

// A WAV meant to pass what 32-bit sizes count is RF64 from its first byte; the length given
// is the seam, so a few frames stand for the hours such a file would hold.
TEST(FileSinkTest, WavPastFourGibibytesIsRf64) {
    EXPECT_FALSE(FileSink::needsRf64(0));
    EXPECT_FALSE(FileSink::needsRf64(1000000000)); // 4 GB of frames is just under the limit
    EXPECT_TRUE(FileSink::needsRf64(1u << 30));    // 4 GiB of frames
    struct Case {
        uint64_t expectedFrames;
        const char* magic;
        int format;
    };
    for (Case c :
         {Case{1000, "RIFF", SF_FORMAT_WAV}, Case{uint64_t(1) << 31, "RF64", SF_FORMAT_RF64}}) {
        TempFile file({}, ".wav");
        {
            FileSink sink(file.path(), 44100, c.expectedFrames);
            ASSERT_TRUE(sink.ok()) << sink.error();
            std::vector<int16_t> frames = {1, -1, 2, -2, 3, -3};
            ASSERT_TRUE(sink.write(frames.data(), 3));
            sink.finish();
        }
        std::vector<uint8_t> bytes = readWholeFile(file.path());
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), c.magic);
        SF_INFO info;
        EXPECT_EQ(readBack(file.path(), info), (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.format);
    }
}

// The program's own WAV: whether the render ends where it was meant to, short of it or past
// it, and across the writes it holds back, the header counts the frames and the file ends at
// the last of them, readable as any WAV.
TEST(WavFileTest, HeaderAndSizeFollowTheFramesWritten) {
    Machine machine;
    const std::vector<int16_t> frames = renderedFrames(machine, 200000); // past one held write
    struct Case {
        uint64_t expected, written;
    };
    for (Case c : {Case{200000, 200000}, Case{200000, 70001}, Case{1000, 200000}, Case{0, 0}}) {
        TempFile file({}, ".WAV");
        {
            WavFile sink(file.path(), 44100, c.expected);
            ASSERT_TRUE(sink.ok()) << sink.error();
            for (uint64_t at = 0; at < c.written;) {
                const size_t block = size_t(std::min<uint64_t>(4096, c.written - at));
                ASSERT_TRUE(sink.write(frames.data() + 2 * at, block));
                at += block;
            }
            EXPECT_EQ(sink.framesWritten(), c.written);
        } // the destructor finishes the file
        const std::vector<uint8_t> bytes = readWholeFile(file.path());
        ASSERT_EQ(bytes.size(), WAV_HEADER_BYTES + c.written * WAV_FRAME_BYTES) << c.written;
        const auto header = wavHeader(44100, c.written);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin())) << c.written;
        SF_INFO info;
        const std::vector<int16_t> back = readBack(file.path(), info);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_TRUE(back == std::vector<int16_t>(frames.begin(),
                                                 frames.begin() + std::ptrdiff_t(2 * c.written)))
            << c.written;
    }
    WavFile unwritable("/nonexistent-dir/out.wav", 44100, 10);
    EXPECT_FALSE(unwritable.ok());
    EXPECT_NE(unwritable.error().find("/nonexistent-dir/out.wav"), std::string::npos);
    int16_t frame[2] = {1, 2};
    EXPECT_FALSE(unwritable.write(frame, 1));
}

// The header field by field, as a reader that takes it at its word needs it: 16-bit stereo at
// 44.1 kHz is 176 400 bytes a second in frames of 4 bytes.
TEST(WavFileTest, HeaderFieldsAreTheFormats) {
    const std::array<uint8_t, 44> expected = {
        'R',  'I',  'F', 'F', 0xA4, 0x3E, 0x00, 0x00, 'W', 'A',  'V',  'E',  'f',  'm',  't',
        ' ',  16,   0,   0,   0,    1,    0,    2,    0,   0x44, 0xAC, 0,    0,    0x10, 0xB1,
        0x02, 0x00, 4,   0,   16,   0,    'd',  'a',  't', 'a',  0x80, 0x3E, 0x00, 0x00};
    EXPECT_EQ(wavHeader(44100, 4000), expected); // 16 000 bytes of frames
}

// Room for RF64 in a file meant to pass 4 GiB (here a seam of 4 frames stands for it): short
// of it the file is a plain WAV with a JUNK chunk that every reader skips, past it RF64 with
// its ds64 chunk, and libsndfile reads every frame either way.
TEST(WavFileTest, RoomForRf64BecomesRf64OnlyPastTheLimit) {
    const std::vector<int16_t> frames = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6};
    struct Case {
        size_t written;
        const char* magic;
        int format;
    };
    for (Case c : {Case{3, "RIFF", SF_FORMAT_WAV}, Case{6, "RF64", SF_FORMAT_RF64}}) {
        TempFile file({}, ".wav");
        {
            WavFile sink(file.path(), 44100, 10, 4);
            ASSERT_TRUE(sink.ok()) << sink.error();
            ASSERT_TRUE(sink.write(frames.data(), c.written));
        }
        const std::vector<uint8_t> bytes = readWholeFile(file.path());
        ASSERT_EQ(bytes.size(), WAV_RF64_HEADER_BYTES + 4 * c.written);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), c.magic);
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16),
                  c.written > 4 ? "ds64" : "JUNK");
        SF_INFO info;
        EXPECT_EQ(
            readBack(file.path(), info),
            std::vector<int16_t>(frames.begin(), frames.begin() + std::ptrdiff_t(2 * c.written)));
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.format);
    }
}

// A disk that fills up mid-render (a file size limit stands for it): the header counts the
// whole frames that reached the file and the file ends at the last of them; where not even the
// header made it, the file holds no frame.
TEST(WavFileTest, AFullDiskLeavesAHeaderThatMatchesTheFile) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    ::signal(SIGXFSZ, SIG_IGN);
    Machine machine;
    const std::vector<int16_t> frames = renderedFrames(machine, 100000);
    for (rlim_t limit : {rlim_t(150001), rlim_t(20)}) {
        TempFile file({}, ".wav");
        struct rlimit small = before;
        small.rlim_cur = limit;
        {
            WavFile sink(file.path(), 44100, 100000);
            ASSERT_TRUE(sink.ok()) << sink.error();
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            for (size_t at = 0; at < 100000 && sink.write(frames.data() + 2 * at, 4000);)
                at += 4000;
            sink.finish();
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
            EXPECT_FALSE(sink.ok());
            EXPECT_NE(sink.error().find("write failed"), std::string::npos) << sink.error();
            const uint64_t held = limit > 44 ? (limit - 44) / 4 : 0;
            EXPECT_EQ(sink.framesWritten(), held) << limit;
        }
        const std::vector<uint8_t> bytes = readWholeFile(file.path());
        if (limit < 44) {
            EXPECT_LT(bytes.size(), 44u);
            continue;
        }
        const uint64_t held = (limit - 44) / 4;
        ASSERT_EQ(bytes.size(), 44 + 4 * held);
        const auto header = wavHeader(44100, held);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
        SF_INFO info;
        EXPECT_TRUE(
            readBack(file.path(), info) ==
            std::vector<int16_t>(frames.begin(), frames.begin() + std::ptrdiff_t(2 * held)));
        EXPECT_EQ(uint64_t(info.frames), held);
    }
    ::signal(SIGXFSZ, SIG_DFL);
}

// A named pipe ending in .wav gets the frames in order, behind the header that was announced.
TEST(WavFileTest, NamedPipeTakesTheFramesInOrder) {
    const std::string path =
        ::testing::TempDir() + "gf1play-wav-pipe-" + std::to_string(::getpid()) + ".wav";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::vector<uint8_t> got;
    std::thread reader([&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        uint8_t buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            got.insert(got.end(), buffer, buffer + n);
        if (fd >= 0) ::close(fd);
    });
    const std::vector<int16_t> frames = {100, -100, 200, -200, 300, -300};
    {
        WavFile sink(path, 22050, 3);
        EXPECT_TRUE(sink.ok()) << sink.error();
        EXPECT_TRUE(sink.write(frames.data(), 3));
        sink.finish();
        EXPECT_TRUE(sink.ok()) << sink.error();
    }
    reader.join();
    ::unlink(path.c_str());
    std::vector<uint8_t> expected(WAV_HEADER_BYTES);
    const auto header = wavHeader(22050, 3);
    std::copy(header.begin(), header.end(), expected.begin());
    for (int16_t sample : frames) {
        expected.push_back(uint8_t(uint16_t(sample)));
        expected.push_back(uint8_t(uint16_t(sample) >> 8));
    }
    EXPECT_EQ(got, expected);
}

// A write that fails on the writer's thread reaches the caller: the next hand-over or the
// finish reports it with its cause, and nothing after it claims success.
TEST(WavFileTest, AFailedWriteIsReportedWithItsCause) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    const std::vector<int16_t> frames(2 * 4096, 7);
    WavFile sink("/dev/full", 44100, 200000);
    ASSERT_TRUE(sink.ok()) << sink.error();
    bool refused = false;
    for (int block = 0; block < 100 && !refused; ++block) // 3 MB: many buffers' worth
        refused = !sink.write(frames.data(), 4096);
    sink.finish();
    EXPECT_TRUE(refused) << "the writes went on after the device was full";
    EXPECT_FALSE(sink.ok());
    EXPECT_NE(sink.error().find("write failed: No space left on device"), std::string::npos)
        << sink.error();
}

// A stream takes no frame past the length its header announced: a reader stops there, and the
// next file in a pipe would start with frames of this one.
TEST(WavStreamTest, NothingPastTheAnnouncedLength) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Whatever goes wrong, the writer never waits for a reader that reads only afterwards.
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    const std::vector<int16_t> frames = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
    {
        WavStream stream(pipeFds[1], 22050, 3);
        stream.write(frames.data(), 2);
        stream.write(frames.data() + 4, 3);
        EXPECT_EQ(stream.framesWritten(), 3u);
    }
    ::close(pipeFds[1]);
    std::vector<uint8_t> bytes(200);
    size_t got = 0;
    for (ssize_t n; (n = ::read(pipeFds[0], bytes.data() + got, bytes.size() - got)) > 0;)
        got += size_t(n);
    ::close(pipeFds[0]);
    EXPECT_EQ(got, 44u + 3 * 4);
}

// A WAV stream states its length first; finishing short puts the header right where the
// stream seeks, and fills with silence where it can't, so the header stays true either way.
TEST(WavStreamTest, HeaderIsExactSeekableOrNot) {
    const std::vector<int16_t> frames = {100, -100, 200, -200};
    {
        TempFile file({}, ".wav");
        int fd = ::open(file.path().c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        {
            WavStream stream(fd, 22050, 10);
            ASSERT_TRUE(stream.ok());
            ASSERT_TRUE(stream.write(frames.data(), 2));
        }
        ::close(fd);
        SF_INFO info;
        EXPECT_EQ(readBack(file.path(), info), frames);
        EXPECT_EQ(info.samplerate, 22050);
        EXPECT_EQ(readWholeFile(file.path()).size(), 44u + 2 * 4);
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    {
        WavStream stream(pipeFds[1], 22050, 10);
        ASSERT_TRUE(stream.write(frames.data(), 2));
        stream.finish();
        EXPECT_EQ(stream.framesWritten(), 2u);
    }
    ::close(pipeFds[1]);
    std::vector<uint8_t> bytes(200);
    size_t got = 0;
    for (ssize_t n; (n = ::read(pipeFds[0], bytes.data() + got, bytes.size() - got)) > 0;)
        got += size_t(n);
    ::close(pipeFds[0]);
    ASSERT_EQ(got, 44u + 10 * 4);
    TempFile copy(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(got)), ".wav");
    SF_INFO info;
    std::vector<int16_t> back = readBack(copy.path(), info);
    ASSERT_EQ(back.size(), 20u);
    EXPECT_EQ(std::vector<int16_t>(back.begin(), back.begin() + 4), frames);
    EXPECT_EQ(std::count(back.begin() + 4, back.end(), 0), 16);
}

} // namespace
} // namespace gf1::test

// A module read once into memory: the whole file from a pipe, a FIFO or a disk, loaded from its
// bytes as from the file itself, and the library's way in for bytes it is handed.
#include "song/SongFormat.h"
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace gf1::test {
namespace {

std::vector<uint8_t> modBytes() {
    ModWriter mod(4);
    mod.sample(1, {.data = std::vector<uint8_t>(40, 7)}).sample(2, {.data = {1, 2, 3, 4}});
    mod.cell(0, 0, 0, 1, 428);
    return mod.bytes();
}

std::vector<uint8_t> xmBytes() {
    XmSampleData sample;
    sample.values = {1, 2, 3, 4, 5, 6};
    XmInstrumentData instrument;
    instrument.samples = {sample};
    XmWriter xm(2);
    xm.instrument(1, instrument).pattern(0, 4).cell(0, 0, 0, {.note = 49, .instrument = 1});
    return xm.bytes();
}

std::vector<uint8_t> s3mBytes() {
    S3mWriter s3m(2);
    s3m.sample(1, {.data = std::vector<uint8_t>(50, 0x80)});
    s3m.cell(0, 0, 1, {s3mNote(4, 0), 1, S3M_NO_VOLUME, 0, 0});
    return s3m.bytes();
}

std::vector<uint8_t> itBytes() {
    ItWriter it;
    it.sample(1, {.values = std::vector<int>(40, 9)}).cell(0, 0, 0, {.note = 60, .instrument = 1});
    return it.bytes();
}

// The same outcome and the same cause from the file and from its bytes, whole or cut anywhere.
TEST(SongInput, TheFileAndItsBytesLoadAlike) {
    const std::vector<uint8_t> files[] = {modBytes(), DsmWriter(2, 1).bytes(),
                                          s3mBytes(), xmBytes(),
                                          itBytes(),  soundtrackerBytes(ModWriter(4))};
    ASSERT_EQ(std::size(files), songFormats().size());
    for (size_t f = 0; f < std::size(files); ++f) {
        const SongFormat& format = songFormats()[f];
        SCOPED_TRACE(format.name);
        const std::vector<uint8_t>& whole = files[f];
        for (size_t cut = 0; cut <= whole.size(); cut += cut < 1200 ? 7 : 97) {
            const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
            TempFile file(bytes, ".bin");
            std::unique_ptr<Song> fromFile = createSong(file.path(), format);
            std::unique_ptr<Song> fromBytes(
                format.create(std::make_unique<MemoryInput>(bytes.data(), bytes.size())));
            const SoundError result = fromFile->load();
            ASSERT_EQ(fromBytes->load(), result) << "cut at " << cut;
            const LoadFailure& a = fromFile->loadFailure();
            const LoadFailure& b = fromBytes->loadFailure();
            EXPECT_EQ(a.part, b.part) << "cut at " << cut;
            EXPECT_EQ(a.index, b.index) << "cut at " << cut;
            EXPECT_EQ(a.instrument, b.instrument) << "cut at " << cut;
            EXPECT_EQ(a.endByte, b.endByte) << "cut at " << cut;
            EXPECT_EQ(a.refusal == nullptr, b.refusal == nullptr) << "cut at " << cut;
            if (result == SND_OK) {
                EXPECT_EQ(fromBytes->patternCount, fromFile->patternCount);
            }
        }
    }
}

TEST(ReadModuleFile, AFileAPipeAndWhatCannotBeRead) {
    const std::vector<uint8_t> bytes = xmBytes();
    TempFile file(bytes, ".xm");
    ModuleBytes read = readModuleFile(file.path().c_str());
    ASSERT_NE(read.data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(read.data.get(), read.data.get() + read.size), bytes);

#if !defined(__EMSCRIPTEN__) // the browser build has no threads to write a FIFO from
    // A FIFO gives its bytes once, whatever its size says; more than the first buffer's worth.
    std::vector<uint8_t> large(300 * 1024);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 7);
    const std::string fifo = file.path() + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "wb");
        if (out == nullptr) return;
        std::fwrite(large.data(), 1, large.size(), out);
        std::fclose(out);
    });
    ModuleBytes piped = readModuleFile(fifo.c_str());
    writer.join();
    ::unlink(fifo.c_str());
    ASSERT_NE(piped.data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(piped.data.get(), piped.data.get() + piped.size), large);
#endif

    EXPECT_EQ(readModuleFile("/nonexistent/gf1play.mod").systemError, ENOENT);
    ModuleBytes folder = readModuleFile(std::filesystem::temp_directory_path().c_str());
    EXPECT_EQ(folder.systemError, EISDIR);
    EXPECT_EQ(folder.data, nullptr);
    // An endless stream stops at the bound, keeping nothing.
    ModuleBytes endless = readModuleFile("/dev/zero");
    EXPECT_TRUE(endless.tooLarge);
    EXPECT_EQ(endless.data, nullptr);
}

// The bytes are the caller's again when the call returns; the name gives only its ending.
TEST(LoadSongFromBytes, ChoosesLoadsAndKeepsTheCause) {
    std::vector<uint8_t> bytes = modBytes();
    SongLoad load = loadSongFromBytes("C:\\MUSIC\\TUNE.XM", bytes.data(), bytes.size());
    std::fill(bytes.begin(), bytes.end(), uint8_t(0));
    ASSERT_EQ(load.result, SND_OK);
    ASSERT_NE(load.format, nullptr);
    EXPECT_STREQ(load.format->name, "MOD");
    EXPECT_EQ(load.song->samples[0].length, 40u);
    EXPECT_EQ(load.song->samples[1].data[3], 4);
    EXPECT_EQ(load.song->file, nullptr);

    const std::vector<uint8_t> xm = xmBytes();
    SongLoad cut = loadSongFromBytes("tune.xm", xm.data(), xm.size() - 3);
    EXPECT_EQ(cut.result, SND_ERR_READ);
    ASSERT_NE(cut.song, nullptr);
    EXPECT_EQ(cut.song->loadFailure().part, LoadPart::SampleData);
    EXPECT_EQ(cut.song->loadFailure().instrument, 1);
    EXPECT_EQ(cut.song->loadFailure().endByte, int64_t(xm.size() - 3));

    const std::vector<uint8_t> text(3000, 'a');
    SongLoad unknown = loadSongFromBytes("notes.txt", text.data(), text.size());
    EXPECT_EQ(unknown.format, nullptr);
    EXPECT_EQ(unknown.song, nullptr);
    EXPECT_EQ(unknown.result, SND_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(loadSongFromBytes("empty.mod", nullptr, 0).result, SND_ERR_READ);

    // A format known but not played is named, and nothing is loaded.
    std::vector<uint8_t> mtm(2000, 0);
    std::copy_n("MTM\x10", 4, mtm.begin());
    SongLoad other = loadSongFromBytes("tune.mod", mtm.data(), mtm.size());
    EXPECT_STREQ(other.unplayed, "a MultiTracker module (MTM)");
    EXPECT_EQ(other.song, nullptr);
    EXPECT_EQ(other.result, SND_ERR_UNKNOWN_FORMAT);
}

} // namespace
} // namespace gf1::test

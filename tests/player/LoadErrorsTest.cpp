// Why a file would not load: the table's message on standard output, the cause on standard error;
// files known by their content when the name has no known ending.
#include "player/LoadReport.h"
#include "support/DsmWriter.h"
#include "support/ItWriter.h"
#include "support/ModWriter.h"
#include "support/RunProgram.h"
#include "support/S3mWriter.h"
#include "support/TempFile.h"
#include "support/XmWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace gf1::test {
namespace {

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// A 4-channel MOD of one pattern with samples 1 (40 bytes) and 2 (20 bytes).
std::vector<uint8_t> smallMod() {
    ModWriter mod(4);
    mod.sample(1, {.data = std::vector<uint8_t>(40, 7)});
    mod.sample(2, {.data = std::vector<uint8_t>(20, 5)});
    return mod.bytes();
}

// One 60-byte sample, whose data end the file.
std::vector<uint8_t> smallS3m() {
    S3mWriter s3m(2);
    s3m.sample(1, {.data = std::vector<uint8_t>(60, 0x80)});
    return s3m.bytes();
}

// Two instruments, the second of two samples of 8 bytes whose data end the file.
std::vector<uint8_t> smallXm() {
    XmSampleData sample;
    sample.values = std::vector<int>(8, 1);
    XmInstrumentData first, second;
    first.samples = {sample};
    second.samples = {sample, sample};
    XmWriter xm(2);
    xm.instrument(1, first).instrument(2, second);
    return xm.bytes();
}

// 2 channels, 3 samples of 16 bytes, one pattern; the sample headers follow at 64+2+1+16.
std::vector<uint8_t> smallDsm() {
    DsmWriter dsm(2, 3);
    for (int k = 1; k <= 3; ++k)
        dsm.sample(k, {.data = std::vector<uint8_t>(16, uint8_t(k))});
    return dsm.bytes();
}

ItWriter smallIt() {
    ItWriter it;
    it.flags(0x0D).instrument(1, {}).sample(1, {.values = {1, 2, 3}}).sample(2, {.values = {4}});
    return it;
}

TEST(LoadErrors, EachCauseOnStandardErrorBesideTheTableMessage) {
    const size_t modPatterns = ModWriter::patternsOffset;
    const size_t modSamples = modPatterns + 4 * 256;
    const size_t dsmHeaders = 64 + 2 + 1 + 2 * 8;
    const size_t dsmPatterns = dsmHeaders + 3 * 32;
    std::vector<uint8_t> text(2000, 'a');
    std::vector<uint8_t> oldXm = smallXm();
    oldXm[58] = 0x02; // version 1.02
    std::vector<uint8_t> mtm(2000, 0);
    std::copy_n("MTM\x10", 4, mtm.begin());
    // Its header of 263 bytes, two sample headers of 40 and two samples of 8 bytes end the file.
    const size_t xmSecondInstrument = smallXm().size() - 263 - 2 * 40 - 2 * 8;
    const size_t itInstrument = smallIt().layout().instruments[0];
    // The second sample's header pointer names the first's.
    const std::vector<uint8_t> overlappingIt =
        ItWriter(smallIt()).pointer(1, 1, uint32_t(smallIt().layout().sampleHeaders[0])).bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* suffix;
        const char* out;
        std::string cause;
    } cases[] = {
        {"empty MOD", {}, ".mod", "Error reading file\n", "an empty file"},
        {"empty DSM", {}, ".dsm", "Unknown module format\n", "an empty file"},
        {"title", cut(smallMod(), 10), ".mod", "Error reading file\n",
         "cut short at byte 10, in the header"},
        {"sample header", cut(smallMod(), 500), ".mod", "Error reading file\n",
         "cut short at byte 500, in the header of sample 17"},
        {"song length", cut(smallMod(), 950), ".mod", "Error reading file\n",
         "cut short at byte 950, in the header"},
        // A tag that can't be read is no known tag: the table's code stays that of the format.
        {"orders", cut(smallMod(), 1000), ".mod", "Unknown module format\n",
         "cut short at byte 1000, in the order list"},
        {"tag", cut(smallMod(), 1082), ".mod", "Unknown module format\n",
         "cut short at byte 1082, in the header"},
        {"pattern", cut(smallMod(), modPatterns + 300), ".mod", "Error reading file\n",
         "cut short at byte " + std::to_string(modPatterns + 300) + ", in pattern 0"},
        {"sample data", cut(smallMod(), modSamples + 45), ".mod", "Error reading file\n",
         "cut short at byte " + std::to_string(modSamples + 45) + ", in the data of sample 2"},
        {"text as MOD", text, ".mod", "Unknown module format\n",
         "not a MOD file: no MOD tag at byte 1080"},
        {"text as DSM", text, ".dsm", "Unknown module format\n",
         "not a DSM file: no DSM mark \"DSm\" at byte 0"},
        {"DSM header", cut(smallDsm(), 40), ".dsm", "Error reading file\n",
         "cut short at byte 40, in the header"},
        {"DSM sample header", cut(smallDsm(), dsmHeaders + 40), ".dsm", "Error reading file\n",
         "cut short at byte " + std::to_string(dsmHeaders + 40) + ", in the header of sample 2"},
        {"DSM pattern", cut(smallDsm(), dsmPatterns + 10), ".dsm", "Error reading file\n",
         "cut short at byte " + std::to_string(dsmPatterns + 10) + ", in pattern 0"},
        {"DSM sample data", cut(smallDsm(), dsmPatterns + 512 + 40), ".dsm", "Error reading file\n",
         "cut short at byte " + std::to_string(dsmPatterns + 512 + 40) +
             ", in the data of sample 3"},
        {"S3M sample data", cut(smallS3m(), smallS3m().size() - 10), ".s3m", "Error reading file\n",
         "cut short at byte " + std::to_string(smallS3m().size() - 10) +
             ", in the data of sample 1"},
        {"S3M pointer lists", cut(smallS3m(), 0x63), ".s3m", "Error reading file\n",
         "cut short at byte 99, in the header"},
        {"text as S3M", text, ".s3m", "Unknown module format\n",
         "not an S3M file: no S3M signature \"SCRM\" at byte 44"},
        {"XM sample data", cut(smallXm(), smallXm().size() - 3), ".xm", "Error reading file\n",
         "cut short at byte " + std::to_string(smallXm().size() - 3) +
             ", in the data of sample 2 of instrument 2"},
        {"XM instrument", cut(smallXm(), xmSecondInstrument + 20), ".xm", "Error reading file\n",
         "cut short at byte " + std::to_string(xmSecondInstrument + 20) + ", in instrument 2"},
        {"XM ID", cut(smallXm(), 9), ".xm", "Error reading file\n",
         "cut short at byte 9, in the header"},
        {"text as XM", text, ".xm", "Unknown module format\n",
         "not an XM file: no XM signature \"Extended Module: \" at byte 0"},
        {"old XM", oldXm, ".xm", "Unknown module format\n",
         "not an XM file: version 1.02; gf1play reads version 1.04"},
        // A format that is known but not played is named; standard output stays as for a
        // refusal, silent where no ending chose a format.
        {"MTM", mtm, ".mtm", "", "a MultiTracker module (MTM), a format gf1play does not play"},
        {"MTM as MOD", mtm, ".mod", "Unknown module format\n",
         "a MultiTracker module (MTM), a format gf1play does not play"},
        {"IT instrument", cut(smallIt().bytes(), itInstrument + 100), ".it", "Error reading file\n",
         "cut short at byte " + std::to_string(itInstrument + 100) + ", in instrument 1"},
        {"IT with overlapping blocks", overlappingIt, ".it", "Unknown module format\n",
         "not an IT file: two blocks of the file overlap"},
        // No known ending and no known content: nothing on standard output, as before.
        {"text", text, ".txt", "",
         "not a module of a known format (no MOD tag at byte 1080, no DSM mark \"DSm\" at byte 0, "
         "no S3M signature, no XM signature, no IT signature, not a 15-sample MOD)"},
    };
    for (const Case& c : cases) {
        TempFile file(c.bytes, c.suffix);
        ProgramRun run = runGf1play({"--info", file.path()});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.err, "gf1play: " + file.path() + ": " + c.cause + "\n") << c.what;
    }
}

TEST(LoadErrors, MissingFilesAndDirectories) {
    ProgramRun missing = runGf1play({"--info", "/nonexistent/gf1play/tune.mod"});
    EXPECT_EQ(missing.out, "File not found\n");
    EXPECT_EQ(missing.err, "gf1play: /nonexistent/gf1play/tune.mod: no such file\n");

    // A folder exists, so it is never "File not found".
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("gf1play-dir-" + std::to_string(::getpid()) + ".mod");
    std::filesystem::create_directory(dir);
    ProgramRun folder = runGf1play({"--info", dir.string()});
    EXPECT_EQ(folder.out, "Error reading file\n");
    EXPECT_EQ(folder.err, "gf1play: " + dir.string() + ": a directory, not a module file\n");
    std::filesystem::remove(dir);
}

TEST(LoadErrors, PermissionDeniedIsAReadErrorNotAMissingFile) {
    FileFacts exists{.statError = 0, .directory = false, .bytes = 1084};
    LoadFailure denied{.systemError = EACCES};
    EXPECT_EQ(shownCode(exists, SND_ERR_FILE_NOT_FOUND), SND_ERR_READ);
    EXPECT_EQ(loadCause(exists, formatForName("x.mod"), SND_ERR_FILE_NOT_FOUND, denied),
              "permission denied");
    FileFacts gone{.statError = ENOENT};
    EXPECT_EQ(shownCode(gone, SND_ERR_FILE_NOT_FOUND), SND_ERR_FILE_NOT_FOUND);

    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempFile file(smallMod(), ".mod");
    std::filesystem::permissions(file.path(), std::filesystem::perms::none);
    ProgramRun run = runGf1play({"--info", file.path()});
    EXPECT_EQ(run.out, "Error reading file\n");
    EXPECT_EQ(run.err, "gf1play: " + file.path() + ": permission denied\n");
}

TEST(ContentDetection, ANameOfNoKnownEndingIsKnownByItsContent) {
    TempFile mod(smallMod(), ".bin");
    TempFile dsm(smallDsm(), ".data");
    TempFile named(smallMod(), "");
    EXPECT_STREQ(formatByContent(mod.path())->name, "MOD");
    EXPECT_STREQ(formatByContent(dsm.path())->name, "DSM");
    EXPECT_STREQ(formatOf(named.path())->name, "MOD");

    ProgramRun modInfo = runGf1play({"--info", mod.path()});
    EXPECT_EQ(modInfo.status, 0) << modInfo.err;
    EXPECT_NE(modInfo.out.find("format: MOD\ntag: M.K.\n"), std::string::npos);
    ProgramRun dsmInfo = runGf1play({"--info", dsm.path()});
    EXPECT_EQ(dsmInfo.status, 0) << dsmInfo.err;
    EXPECT_NE(dsmInfo.out.find("format: DSM\n"), std::string::npos);

    // The content decides over an ending whose format does not take the file.
    TempFile modNamedDsm(smallMod(), ".dsm");
    EXPECT_STREQ(formatOf(modNamedDsm.path())->name, "MOD");
    ProgramRun renamed = runGf1play({"--info", modNamedDsm.path()});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_NE(renamed.out.find("format: MOD\n"), std::string::npos);

    // A MOD tag anywhere but at 1080, or a DSM mark not at 0, is not enough.
    std::vector<uint8_t> shifted = smallMod();
    shifted.erase(shifted.begin());
    TempFile near(shifted, ".bin");
    EXPECT_EQ(formatByContent(near.path()), nullptr);
    std::vector<uint8_t> late = smallDsm();
    late.insert(late.begin(), ' ');
    TempFile lateMark(late, ".bin");
    EXPECT_EQ(formatByContent(lateMark.path()), nullptr);
    EXPECT_EQ(formatByContent("/nonexistent/gf1play.bin"), nullptr);
}

// A page hands the bytes it was given: the same song and the same causes as from a file.
TEST(LoadErrors, BytesInMemoryUnderAName) {
    const std::vector<uint8_t> mod = smallMod();
    LoadedSong loaded = readSong("C:\\TUNES\\TUNE.XM", mod.data(), mod.size());
    ASSERT_NE(loaded.song, nullptr) << loaded.cause;
    EXPECT_STREQ(loaded.format->name, "MOD");
    const std::vector<uint8_t> part = cut(mod, 500);
    LoadedSong cutShort = readSong("tune.mod", part.data(), part.size());
    EXPECT_EQ(cutShort.song, nullptr);
    EXPECT_EQ(cutShort.shownError, SND_ERR_READ);
    EXPECT_EQ(cutShort.cause, "cut short at byte 500, in the header of sample 17");
    EXPECT_EQ(readSong("tune.mod", nullptr, 0).cause, "an empty file");
}

// A pipe named again (the previous file, one FIFO twice) loads from what its first read gave.
TEST(FileLoader, APipeNamedAgainLoadsFromItsFirstRead) {
    const std::vector<uint8_t> mod = smallMod();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], mod.data(), mod.size()), ssize_t(mod.size()));
    ::close(ends[1]);
    const std::string pipe = "/proc/self/fd/" + std::to_string(ends[0]);
    FileLoader loader;
    LoadedSong first = loader.load(pipe);
    LoadedSong again = loader.load(pipe);
    ::close(ends[0]);
    ASSERT_NE(first.song, nullptr) << first.cause;
    ASSERT_NE(again.song, nullptr) << again.cause;
    EXPECT_EQ(again.song->samples[0].length, first.song->samples[0].length);
}

TEST(LoadErrors, SeveralFilesOneFailingStillInspectsTheOthers) {
    TempFile good(smallMod(), ".mod");
    TempFile bad(cut(smallMod(), 500), ".mod");
    ProgramRun run = runGf1play({"--info", good.path(), bad.path(), good.path()});
    EXPECT_EQ(run.status, 1);
    size_t first = run.out.find("file: " + good.path());
    size_t second = run.out.find("file: " + good.path(), first + 1);
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_NE(run.out.find("Error reading file\n"), std::string::npos);
    EXPECT_NE(run.err.find(bad.path() + ": cut short at byte 500"), std::string::npos);

    ProgramRun rows = runGf1play({"--rows", "--ticks", "7", good.path(), good.path()});
    EXPECT_EQ(rows.status, 0);
    EXPECT_EQ(rows.out, "file: " + good.path() + "\n6 0 0 0 6 125\nend 7 0.140\n\nfile: " +
                            good.path() + "\n6 0 0 0 6 125\nend 7 0.140\n");
}

} // namespace
} // namespace gf1::test

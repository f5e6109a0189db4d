// Whole songs pinned: for every corpus module (MOD, S3M, XM, IT) and a few DSM songs from the
// fixture writer, the --rows listing and a hash of the first 4 s rendered through the driver on
// the software card (at the song's own master volume) must equal the files in tests/data/golden.
// With GF1PLAY_REGENERATE=1 the run rewrites those files and fails, so that every change to how
// a song plays is a diff someone reviews.
#include "CardRig.h"
#include "player/RowListing.h"
#include "support/DsmWriter.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace gf1::test {
namespace {

constexpr double RENDER_SECONDS = 4.0;

std::string goldenDir() {
    return GF1PLAY_TEST_DATA "/golden";
}

bool regenerating() {
    const char* value = std::getenv("GF1PLAY_REGENERATE");
    return value != nullptr && std::string(value) == "1";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing " + path + ")";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The --rows listing, as the program prints it.
std::string rowListing(Song& song) {
    std::FILE* out = std::tmpfile();
    if (out == nullptr) return "(no temporary file)";
    printRowListing(song, 0, out);
    std::string text(size_t(std::ftell(out)), '\0');
    std::rewind(out);
    const size_t got = std::fread(text.data(), 1, text.size(), out);
    std::fclose(out);
    text.resize(got);
    return text;
}

// FNV-1a over the interleaved 16-bit frames, little-endian.
std::string renderHash(Song& song) {
    CardRig rig;
    rig.trace().setRecording(false);
    if (rig.device().prepareSong(song, 0) != SND_OK) return "prepare failed\n";
    rig.device().startSong(song);
    const std::vector<int16_t> out = rig.run(uint64_t(RENDER_SECONDS * rig.frameRateHz()));
    rig.device().stopSong(song);
    rig.device().freeSong(song);
    uint64_t hash = 0xCBF29CE484222325u;
    for (int16_t sample : out) {
        for (int shift : {0, 8}) {
            hash ^= uint8_t(uint16_t(sample) >> shift);
            hash *= 0x100000001B3u;
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "fnv1a64 %016llx frames %zu rate %.4f\n",
                  static_cast<unsigned long long>(hash), out.size() / 2, rig.frameRateHz());
    return text;
}

struct GoldenSong {
    std::string name;
    std::function<Loaded()> load;
};

// DSM songs with what only DSM has: 16-bit data, stored pans and a master volume.
DsmWriter dsmWithPansAndMasterVolume() {
    DsmWriter writer(4, 2);
    DsmSampleData sine;
    for (int i = 0; i < 64; ++i)
        sine.data.push_back(uint8_t(int8_t(i < 32 ? i * 3 : (64 - i) * 3)));
    sine.loopStart = 0;
    sine.loopLength = 64;
    DsmSampleData wide;
    for (int i = 0; i < 200; ++i) {
        const int16_t value = int16_t((i % 50) * 1000 - 25000);
        wide.data.push_back(uint8_t(value & 0xFF));
        wide.data.push_back(uint8_t(uint16_t(value) >> 8));
    }
    wide.width = 16;
    wide.loopStart = 0;
    wide.loopLength = 400;
    writer.sample(1, sine).sample(2, wide).orders({0, 1}).masterVolume(70);
    writer.pan(0, 2).pan(1, 13).pan(2, 7).pan(3, 9);
    for (int row = 0; row < 64; row += 8) {
        writer.cell(0, row, 0, PatternCell{1, uint8_t(2 * (24 + row / 8 + 1)), 0, 0});
        writer.cell(0, row + 4, 1, PatternCell{2, uint8_t(2 * (12 + row / 8 + 1)), 0, 0});
        writer.cell(1, row, 2, PatternCell{1, uint8_t(2 * (30 - row / 8 + 1)), 0xA, 0x02});
    }
    writer.cell(1, 32, 3, PatternCell{2, 2 * 20, 0x4, 0x44});
    writer.cell(1, 63, 0, PatternCell{0, 0, 0xF, 0x90});
    return writer;
}

DsmWriter dsmWithFlowEffects() {
    DsmWriter writer(2, 1);
    DsmSampleData square;
    for (int i = 0; i < 32; ++i)
        square.data.push_back(uint8_t(i < 16 ? 100 : 256 - 100));
    square.loopStart = 0;
    square.loopLength = 32;
    writer.sample(1, square).orders({0, 1, 0});
    writer.cell(0, 0, 0, PatternCell{1, 2 * 25, 0xF, 0x03});
    writer.cell(0, 4, 1, PatternCell{1, 2 * 32, 0xE, 0x60});
    writer.cell(0, 6, 1, PatternCell{0, 0, 0xE, 0x62});
    writer.cell(0, 8, 0, PatternCell{0, 0, 0xD, 0x10});
    writer.cell(1, 16, 0, PatternCell{1, 2 * 37, 0x1, 0x03});
    writer.cell(1, 20, 1, PatternCell{1, 2 * 13, 0xF, 0x50});
    writer.cell(1, 30, 0, PatternCell{0, 0, 0xB, 0x02});
    return writer;
}

std::vector<GoldenSong> goldenSongs() {
    std::vector<GoldenSong> songs;
    std::vector<std::string> paths = corpusFiles();
    for (const auto& more : {s3mCorpusFiles(), xmCorpusFiles(), itCorpusFiles()})
        paths.insert(paths.end(), more.begin(), more.end());
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).filename().string();
        songs.push_back({name, [path] { return loadFile(path); }});
    }
    songs.push_back({"writer-dsm-pans-master-volume.dsm",
                     [] { return loadDsm(dsmWithPansAndMasterVolume()); }});
    songs.push_back({"writer-dsm-flow.dsm", [] { return loadDsm(dsmWithFlowEffects()); }});
    return songs;
}

void PrintTo(const GoldenSong& song, std::ostream* out) {
    *out << song.name;
}

class Golden : public ::testing::TestWithParam<GoldenSong> {};

TEST_P(Golden, RowsAndRenderAsRecorded) {
    const GoldenSong& song = GetParam();
    Loaded rows = song.load();
    ASSERT_EQ(rows.result, SND_OK);
    const std::string listing = rowListing(*rows.song);
    Loaded played = song.load(); // a fresh song: the listing leaves nothing behind to rely on
    ASSERT_EQ(played.result, SND_OK);
    const std::string hash = renderHash(*played.song);

    const std::string rowsPath = goldenDir() + "/" + song.name + ".rows";
    const std::string hashPath = goldenDir() + "/" + song.name + ".render";
    if (regenerating()) {
        std::filesystem::create_directories(goldenDir());
        std::ofstream(rowsPath, std::ios::binary) << listing;
        std::ofstream(hashPath, std::ios::binary) << hash;
        FAIL() << "rewrote " << song.name << "'s golden files: review the diff";
    }
    EXPECT_EQ(listing, readFile(rowsPath)) << song.name << ": the --rows listing changed";
    EXPECT_EQ(hash, readFile(hashPath)) << song.name << ": the 4 s render changed";
}

INSTANTIATE_TEST_SUITE_P(Songs, Golden, ::testing::ValuesIn(goldenSongs()), [](const auto& test) {
    std::string name;
    for (char c : test.param.name)
        name += std::isalnum(uint8_t(c)) ? c : '_';
    return name;
});

} // namespace
} // namespace gf1::test

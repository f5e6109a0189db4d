// The S3M corpus and the 15-sample MOD fixtures cut short at many places of their structure and
// with single header bytes changed: each load gives a code of the error table with its cause, or
// a song that keeps the model's bounds and that the sequencer plays. A cut S3M never loads.
#include "fuzz/InputFile.h"
#include "fuzz/Seeds.h"
#include "fuzz/SongInvariants.h"
#include "sequencer/RowTrace.h"
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace gf1::test {
namespace {

constexpr size_t CUTS_PER_FILE = 64;
constexpr int64_t SEQUENCER_TICKS = 20000;
constexpr uint8_t replacements[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};

uint16_t word(const std::vector<uint8_t>& bytes, size_t at) {
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

struct Tally {
    size_t files = 0, loads = 0, loaded = 0, cuts = 0, cutsRefused = 0;
    int64_t ticks = 0;
};

template <typename SongKind>
SoundError loadAndPlay(const std::vector<uint8_t>& bytes, size_t size, int32_t effectSet,
                       Tally& tally) {
    SongKind song(InputFile::shared().hold(bytes.data(), size));
    const SoundError result = song.load();
    EXPECT_TRUE(result == SND_OK || result == SND_ERR_READ || result == SND_ERR_UNKNOWN_FORMAT ||
                result == SND_ERR_NO_MEMORY)
        << "code " << result;
    EXPECT_EQ(findFailureFault(song, result, size), "");
    ++tally.loads;
    if (result != SND_OK) return result;
    EXPECT_EQ(findModelFault(song, effectSet), "");
    const SongEnd end = findSongEnd(song, SEQUENCER_TICKS);
    EXPECT_LE(end.tick, SEQUENCER_TICKS);
    ++tally.loaded;
    tally.ticks += end.tick;
    return result;
}

// One past the last byte an S3M's blocks need: instrument headers, sample data, patterns (to
// their 64th row's end).
size_t s3mEnd(const std::vector<uint8_t>& bytes) {
    const size_t orders = word(bytes, 0x20), instruments = word(bytes, 0x22);
    const size_t patterns = word(bytes, 0x24), pointers = 0x60 + orders;
    size_t end = pointers + 2 * (instruments + patterns);
    for (size_t k = 0; k < instruments; ++k) {
        const size_t at = size_t(word(bytes, pointers + 2 * k)) * 16;
        end = std::max(end, at + 0x50);
        if (bytes[at] != 1 || bytes[at + 0x1E] != 0) continue;
        const size_t data = (size_t(bytes[at + 0x0D]) << 16 | word(bytes, at + 0x0E)) * 16;
        const size_t frames = word(bytes, at + 0x10) | size_t(word(bytes, at + 0x12)) << 16;
        end = std::max(end, data + frames * ((bytes[at + 0x1F] & 4) != 0 ? 2 : 1));
    }
    for (size_t p = 0; p < patterns; ++p) {
        size_t at = size_t(word(bytes, pointers + 2 * (instruments + p))) * 16 + 2;
        for (int row = 0; row < 64 && at < bytes.size();) {
            const uint8_t what = bytes[at++];
            if (what == 0) ++row;
            at += (what & 0x20 ? 2u : 0u) + (what & 0x40 ? 1u : 0u) + (what & 0x80 ? 2u : 0u);
        }
        end = std::max(end, at);
    }
    return end;
}

// The header's fields, the order and pointer lists, the first instrument and pattern, then
// offsets spread evenly over the rest.
std::vector<size_t> s3mCuts(const std::vector<uint8_t>& bytes) {
    const size_t orders = word(bytes, 0x20), instruments = word(bytes, 0x22);
    const size_t pointers = 0x60 + orders;
    std::set<size_t> cuts = {0,
                             1,
                             0x1C,
                             0x20,
                             0x2C,
                             0x2E,
                             0x30,
                             0x40,
                             0x5F,
                             0x60,
                             pointers,
                             pointers + 1,
                             pointers + 2 * instruments};
    const size_t instrument = size_t(word(bytes, pointers)) * 16;
    for (size_t at : {0x00u, 0x0Du, 0x10u, 0x1Fu, 0x20u, 0x30u, 0x4Fu})
        cuts.insert(instrument + at);
    const size_t pattern = size_t(word(bytes, pointers + 2 * instruments)) * 16;
    for (size_t at : {0u, 1u, 2u, 3u, 40u})
        cuts.insert(pattern + at);
    for (uint64_t i = 1; cuts.size() < CUTS_PER_FILE && i < 1000; ++i)
        cuts.insert(size_t(i * 0x9E3779B97F4A7C15ull % bytes.size()));
    std::vector<size_t> kept;
    for (size_t cut : cuts)
        if (cut < bytes.size()) kept.push_back(cut);
    return kept;
}

std::vector<size_t> s3mMutations(const std::vector<uint8_t>& bytes) {
    const size_t orders = word(bytes, 0x20), instruments = word(bytes, 0x22);
    const size_t pointers = 0x60 + orders;
    std::vector<size_t> fields = {0x20,
                                  0x21,
                                  0x22,
                                  0x24,
                                  0x26,
                                  0x28,
                                  0x29,
                                  0x2A,
                                  0x30,
                                  0x31,
                                  0x32,
                                  0x33,
                                  0x35,
                                  0x40,
                                  0x41,
                                  0x5F,
                                  0x60,
                                  pointers,
                                  pointers + 1,
                                  pointers + 2 * instruments,
                                  pointers + 2 * instruments + 1};
    const size_t instrument = size_t(word(bytes, pointers)) * 16;
    for (size_t at :
         {0x00u, 0x0Du, 0x0Eu, 0x10u, 0x12u, 0x14u, 0x18u, 0x1Cu, 0x1Eu, 0x1Fu, 0x20u, 0x21u})
        fields.push_back(instrument + at);
    const size_t pattern = size_t(word(bytes, pointers + 2 * instruments)) * 16;
    for (size_t at : {0u, 1u, 2u, 3u, 4u, 5u, 6u})
        fields.push_back(pattern + at);
    return fields;
}

TEST(FormatSweep, S3mCorpusCutAndMutated) {
    Tally tally;
    for (const std::string& path : s3mCorpusFiles()) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readWholeFile(path);
        const size_t end = s3mEnd(bytes);
        ASSERT_LE(end, bytes.size());
        ++tally.files;
        for (size_t cut : s3mCuts(bytes)) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            const SoundError result = loadAndPlay<S3mSong>(bytes, cut, EFFECT_SET_S3M, tally);
            EXPECT_EQ(result, cut < end ? SND_ERR_READ : SND_OK);
            tally.cuts += cut < end;
            tally.cutsRefused += cut < end && result != SND_OK;
        }
        for (size_t field : s3mMutations(bytes)) {
            if (field >= bytes.size()) continue;
            for (uint8_t value : replacements) {
                SCOPED_TRACE("byte " + std::to_string(field) + " = " + std::to_string(value));
                const uint8_t original = bytes[field];
                bytes[field] = value;
                loadAndPlay<S3mSong>(bytes, bytes.size(), EFFECT_SET_S3M, tally);
                bytes[field] = original;
            }
        }
        EXPECT_EQ(loadAndPlay<S3mSong>(bytes, bytes.size(), EFFECT_SET_S3M, tally), SND_OK);
    }
    std::printf("S3M sweep: %zu files, %zu loads, %zu loaded and sequenced for %lld ticks; %zu of "
                "%zu cuts before a file's end refused\n",
                tally.files, tally.loads, tally.loaded, static_cast<long long>(tally.ticks),
                tally.cutsRefused, tally.cuts);
}

// Every cut of a 15-sample MOD fails to read; a changed header byte that still passes the
// content check never makes the loader call the file unknown (sample data may then be short).
TEST(FormatSweep, SoundtrackerCutAndMutated) {
    Tally tally;
    for (const Seed& seed : stkSeeds()) {
        std::vector<uint8_t> bytes = seed.bytes;
        for (size_t cut = 0; cut < bytes.size(); cut += 7) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_FALSE(StkSong::looksLike(bytes.data(), cut) && cut < 600 + 1024);
            EXPECT_EQ(loadAndPlay<StkSong>(bytes, cut, EFFECT_SET_SOUNDTRACKER, tally),
                      SND_ERR_READ);
        }
        for (size_t field = 0; field < 600; field += 3) {
            for (uint8_t value : replacements) {
                const uint8_t original = bytes[field];
                bytes[field] = value;
                SCOPED_TRACE("byte " + std::to_string(field) + " = " + std::to_string(value));
                const bool looks = StkSong::looksLike(bytes.data(), bytes.size());
                const SoundError result =
                    loadAndPlay<StkSong>(bytes, bytes.size(), EFFECT_SET_SOUNDTRACKER, tally);
                if (looks) {
                    EXPECT_NE(result, SND_ERR_UNKNOWN_FORMAT);
                }
                bytes[field] = original;
            }
        }
    }
    std::printf("15-sample MOD sweep: %zu loads, %zu loaded and sequenced for %lld ticks\n",
                tally.loads, tally.loaded, static_cast<long long>(tally.ticks));
}

} // namespace
} // namespace gf1::test

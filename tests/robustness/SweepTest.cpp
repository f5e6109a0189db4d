// Every corpus module cut short at 64 places of its structure, and with single header bytes
// changed: each load gives a code of the error table or a song that the sequencer plays.
#include "fuzz/InputFile.h"
#include "fuzz/SongInvariants.h"
#include "sequencer/RowTrace.h"
#include "song/ModSong.h"
#include "support/LoadSong.h"
#include "support/ModWriter.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace gf1::test {
namespace {

constexpr size_t CUTS_PER_FILE = 64;
constexpr int64_t SEQUENCER_TICKS = 20000;
constexpr int SAMPLES = 31;
constexpr size_t HEADER_BYTES = 30;
constexpr uint8_t replacements[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};

size_t sampleHeader(int k) {
    return ModWriter::sampleHeadersOffset + size_t(k) * HEADER_BYTES;
}

// Where the parts of a MOD file lie, from its header.
struct ModLayout {
    int songLength = 0;
    int patternCount = 0;
    size_t patternBytes = 0;
    size_t sampleStart[SAMPLES] = {};
    size_t sampleLength[SAMPLES] = {};
    size_t end = 0; // one past the last byte the loader reads
};

ModLayout layoutOf(const std::vector<uint8_t>& bytes) {
    ModLayout layout;
    layout.songLength = bytes[ModWriter::songLengthOffset];
    const uint8_t* orders = &bytes[ModWriter::ordersOffset];
    layout.patternCount = *std::max_element(orders, orders + MAX_ORDERS) + 1;
    layout.patternBytes = size_t(ModSong::channelsForTag(&bytes[ModWriter::tagOffset])) * 256;
    size_t at = ModWriter::patternsOffset + size_t(layout.patternCount) * layout.patternBytes;
    for (int k = 0; k < SAMPLES; ++k) {
        const uint8_t* header = &bytes[sampleHeader(k)];
        layout.sampleStart[k] = at;
        layout.sampleLength[k] = size_t(header[22] << 8 | header[23]) * 2;
        at += layout.sampleLength[k];
    }
    layout.end = at;
    return layout;
}

// Cuts in the header fields (their first byte and one inside), then one inside each sample's
// data, then the patterns' edges and the sample data's edges thinned evenly, then filler.
std::vector<size_t> cutOffsets(const ModLayout& layout, size_t size) {
    const size_t first = sampleHeader(0), middle = sampleHeader(15), last = sampleHeader(30);
    const size_t length = ModWriter::songLengthOffset, orders = ModWriter::ordersOffset;
    const size_t tag = ModWriter::tagOffset, patterns = ModWriter::patternsOffset;
    std::set<size_t> cuts = {0, 1, 10, 19};                                          // title
    cuts.insert({first, first + 1, first + 22, first + 24, first + 26, first + 28}); // header 1
    cuts.insert({sampleHeader(1), middle, middle + 23, last, last + 29});            // the others
    cuts.insert({length, length + 1, orders, orders + 1, orders + 64, orders + 127});
    cuts.insert({tag, tag + 1, tag + 2, tag + 3});

    for (int k = 0; k < SAMPLES; ++k)
        if (layout.sampleLength[k] > 1)
            cuts.insert(layout.sampleStart[k] + layout.sampleLength[k] / 2);

    std::vector<size_t> edges;
    for (int p = 0; p < layout.patternCount; ++p) {
        size_t start = patterns + size_t(p) * layout.patternBytes;
        edges.insert(edges.end(), {start, start + 1, start + layout.patternBytes / 2});
    }
    for (int k = 0; k < SAMPLES; ++k) {
        if (layout.sampleLength[k] == 0) continue;
        size_t start = layout.sampleStart[k];
        edges.insert(edges.end(), {start, start + 1, start + layout.sampleLength[k] - 1});
    }
    edges.push_back(layout.end); // trailing bytes, if the file has any
    std::sort(edges.begin(), edges.end());
    edges.erase(std::remove_if(edges.begin(), edges.end(),
                               [&](size_t at) { return at >= size || cuts.count(at) != 0; }),
                edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    size_t room = std::min(CUTS_PER_FILE - std::min(cuts.size(), CUTS_PER_FILE), edges.size());
    for (size_t i = 0; i < room; ++i)
        cuts.insert(edges[i * edges.size() / room]);
    for (uint64_t i = 1; cuts.size() < CUTS_PER_FILE && i < 1000; ++i)
        cuts.insert(patterns + size_t(i * 0x9E3779B97F4A7C15ull % (size - patterns)));
    return {cuts.begin(), cuts.end()};
}

struct Field {
    std::string name;
    size_t offset;
};

// The header bytes a loader decides by: tag, song length, order entries, and per sample the
// length, finetune, volume and loop words of the first and last sample with data and of the
// first empty one.
std::vector<Field> mutationFields(const ModLayout& layout) {
    std::vector<Field> fields;
    for (size_t i = 0; i < 4; ++i)
        fields.push_back({"tag byte " + std::to_string(i), ModWriter::tagOffset + i});
    fields.push_back({"song length", ModWriter::songLengthOffset});
    size_t played = size_t(std::clamp(layout.songLength, 1, MAX_ORDERS));
    std::set<size_t> orders = {0, played - 1, std::min(played, size_t(127)), 127};
    for (size_t entry : orders)
        fields.push_back({"order " + std::to_string(entry), ModWriter::ordersOffset + entry});

    std::set<int> chosen;
    int firstFull = -1, lastFull = -1, firstEmpty = -1;
    for (int k = 0; k < SAMPLES; ++k) {
        if (layout.sampleLength[k] == 0) {
            if (firstEmpty < 0) firstEmpty = k;
            continue;
        }
        if (firstFull < 0) firstFull = k;
        lastFull = k;
    }
    for (int k : {firstFull, lastFull, firstEmpty})
        if (k >= 0) chosen.insert(k);
    const std::pair<const char*, size_t> sampleBytes[] = {
        {"length high", 22},      {"length low", 23},      {"finetune", 24},
        {"volume", 25},           {"loop start high", 26}, {"loop start low", 27},
        {"loop length high", 28}, {"loop length low", 29},
    };
    for (int k : chosen)
        for (const auto& [name, at] : sampleBytes)
            fields.push_back(
                {"sample " + std::to_string(k + 1) + " " + name, sampleHeader(k) + at});
    return fields;
}

struct Tally {
    size_t files = 0, cuts = 0, mutations = 0, sequenced = 0;
    int64_t ticks = 0;
    std::map<SoundError, size_t> cutOutcomes, mutationOutcomes;
};

std::string outcomes(const std::map<SoundError, size_t>& counts) {
    std::string text;
    for (const auto& [code, count] : counts) {
        if (!text.empty()) text += ", ";
        // Appended piece by piece: GCC 12's -Wrestrict misreads "literal" + std::string at -O3.
        if (code == SND_OK) {
            text += "OK";
        } else {
            text += "code ";
            text += std::to_string(code);
        }
        text += ' ';
        text += std::to_string(count);
    }
    return text;
}

// Loads the first `size` bytes; a song that loads is checked and then played for a while.
SoundError loadAndPlay(const std::vector<uint8_t>& bytes, size_t size, Tally& tally) {
    ModSong song(InputFile::shared().hold(bytes.data(), size));
    SoundError result = song.load();
    EXPECT_TRUE(result >= SND_OK && result <= SND_ERR_NOT_MONO_WAV) << "code " << result;
    EXPECT_EQ(findFailureFault(song, result, size), "");
    if (result != SND_OK) return result;
    EXPECT_EQ(findModelFault(song, EFFECT_SET_MOD), "");
    SongEnd end = findSongEnd(song, SEQUENCER_TICKS);
    EXPECT_LE(end.tick, SEQUENCER_TICKS);
    ++tally.sequenced;
    tally.ticks += end.tick;
    return result;
}

TEST(CorpusSweep, CutAndMutatedFilesFailWithACodeOrPlay) {
    Tally tally;
    for (const std::string& path : corpusFiles()) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readWholeFile(path);
        ASSERT_GT(bytes.size(), ModWriter::patternsOffset + CUTS_PER_FILE);
        ModLayout layout = layoutOf(bytes);
        ASSERT_LE(layout.end, bytes.size());
        ++tally.files;

        std::vector<size_t> cuts = cutOffsets(layout, bytes.size());
        EXPECT_EQ(cuts.size(), CUTS_PER_FILE);
        for (size_t cut : cuts) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            SoundError result = loadAndPlay(bytes, cut, tally);
            // a file cut anywhere before its last needed byte must not load
            if (cut >= layout.end)
                EXPECT_EQ(result, SND_OK);
            else if (cut >= ModWriter::patternsOffset)
                EXPECT_EQ(result, SND_ERR_READ);
            else
                EXPECT_TRUE(result == SND_ERR_READ || result == SND_ERR_UNKNOWN_FORMAT) << result;
            ++tally.cuts;
            ++tally.cutOutcomes[result];
        }

        for (const Field& field : mutationFields(layout)) {
            for (uint8_t value : replacements) {
                if (bytes[field.offset] == value) continue;
                SCOPED_TRACE(field.name + " = " + std::to_string(value));
                uint8_t original = bytes[field.offset];
                bytes[field.offset] = value;
                SoundError result = loadAndPlay(bytes, bytes.size(), tally);
                bytes[field.offset] = original;
                ++tally.mutations;
                ++tally.mutationOutcomes[result];
            }
        }
    }
    std::printf("corpus sweep: %zu files, %zu cuts (%s), %zu mutations (%s); %zu loaded songs "
                "sequenced for %lld ticks\n",
                tally.files, tally.cuts, outcomes(tally.cutOutcomes).c_str(), tally.mutations,
                outcomes(tally.mutationOutcomes).c_str(), tally.sequenced,
                static_cast<long long>(tally.ticks));
}

} // namespace
} // namespace gf1::test

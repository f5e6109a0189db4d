// Every IT of the test data cut short at the edges of its blocks, and with single bytes of its
// headers changed (in the file with short samples): each load gives a loader's code, or a song
// that keeps the IT model's promises and copies whole.
#include "CorpusSweep.h"
#include "fuzz/InputFile.h"
#include "fuzz/ItInvariants.h"
#include "fuzz/Seeds.h"
#include "song/FileReader.h"
#include "support/LoadSong.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace gf1::test {
namespace {

// Where the blocks of an IT file lie, found through its pointer tables.
struct ItLayout {
    size_t tablesEnd = 0;
    std::vector<size_t> instruments, sampleHeaders, patterns;
    std::vector<std::pair<size_t, size_t>> sampleData; // (offset, bytes)
    size_t end = 0;                                    // one past the last byte of any block
};

ItLayout layoutOf(const std::vector<uint8_t>& b) {
    ItLayout layout;
    const size_t orders = littleEndian16(b.data() + 0x20),
                 instruments = littleEndian16(b.data() + 0x22);
    const size_t samples = littleEndian16(b.data() + 0x24),
                 patterns = littleEndian16(b.data() + 0x26);
    const size_t tables = 0xC0 + orders;
    layout.tablesEnd = tables + 4 * (instruments + samples + patterns);
    layout.end = layout.tablesEnd;
    auto block = [&](size_t at, size_t bytes) { layout.end = std::max(layout.end, at + bytes); };
    for (size_t i = 0; i < instruments; ++i)
        if (size_t at = littleEndian32(b.data() + tables + 4 * i); at != 0) {
            layout.instruments.push_back(at);
            block(at, 554);
        }
    for (size_t k = 0; k < samples; ++k) {
        const size_t at = littleEndian32(b.data() + tables + 4 * (instruments + k));
        if (at == 0) continue;
        layout.sampleHeaders.push_back(at);
        block(at, 80);
        const uint8_t flags = b[at + 0x12];
        const size_t length = littleEndian32(b.data() + at + 0x30),
                     data = littleEndian32(b.data() + at + 0x48);
        if ((flags & 1) == 0 || length == 0) continue;
        const size_t channels = (flags & 4) != 0 ? 2 : 1, frameBytes = (flags & 2) != 0 ? 2 : 1;
        size_t bytes = length * frameBytes * channels;
        if ((flags & 8) != 0) {
            const size_t perBlock = frameBytes == 2 ? 0x4000 : 0x8000;
            size_t q = data;
            for (size_t c = 0; c < channels; ++c)
                for (size_t left = length; left > 0; left -= std::min(left, perBlock))
                    q += 2 + size_t(littleEndian16(b.data() + q));
            bytes = q - data;
        }
        layout.sampleData.push_back({data, bytes});
        block(data, bytes);
    }
    for (size_t p = 0; p < patterns; ++p)
        if (size_t at = littleEndian32(b.data() + tables + 4 * (instruments + samples + p));
            at != 0) {
            layout.patterns.push_back(at);
            block(at, 8 + size_t(littleEndian16(b.data() + at)));
        }
    return layout;
}

// Cuts in the module header and tables, then the edges of the blocks thinned evenly to
// CUTS_PER_FILE in all, and the last block's end.
std::vector<size_t> cutOffsets(const ItLayout& layout) {
    std::set<size_t> cuts = {0, 3, 4, 0x1F, 0x20, 0x2C, 0x40, 0xBF, 0xC0, layout.tablesEnd - 1};
    std::set<size_t> edges;
    for (size_t i : layout.instruments)
        edges.insert({i, i + 0x11, i + 0x40, i + 0x130, i + 553});
    for (size_t s : layout.sampleHeaders)
        edges.insert({s, s + 0x12, s + 0x30, s + 79});
    for (size_t p : layout.patterns)
        edges.insert({p, p + 2, p + 8, p + 9});
    for (const auto& [at, bytes] : layout.sampleData)
        if (bytes > 0) edges.insert({at, at + 1, at + bytes / 2, at + bytes - 1});
    return thinnedCuts(cuts, edges, layout.end);
}

// The bytes the loader decides by: the header's counts, versions and flags, the first pointer
// of each table, and in the first and last instrument, sample header and pattern the fields
// that size, name or bound something.
std::vector<SweepField> mutationFields(const ItLayout& layout, const std::vector<uint8_t>& b) {
    std::vector<SweepField> fields = {
        {"order count", 0x20}, {"order count high", 0x21},
        {"instruments", 0x22}, {"instruments high", 0x23},
        {"samples", 0x24},     {"samples high", 0x25},
        {"patterns", 0x26},    {"patterns high", 0x27},
        {"compatible", 0x2B},  {"flags", 0x2C},
        {"speed", 0x32},       {"tempo", 0x33},
        {"channel pan", 0x40}, {"channel volume", 0x80},
        {"order 0", 0xC0},
    };
    const size_t tables = 0xC0 + littleEndian16(b.data() + 0x20);
    for (size_t table = tables; table + 3 < layout.tablesEnd; table += 4) {
        fields.push_back({"pointer at " + std::to_string(table), table});
        fields.push_back({"pointer high at " + std::to_string(table), table + 3});
        break; // the first pointer; the rest are like it
    }
    auto ends = [](const std::vector<size_t>& v) {
        return v.empty() ? std::set<size_t>{} : std::set<size_t>{v.front(), v.back()};
    };
    for (size_t i : ends(layout.instruments))
        for (const auto& [name, at] : {std::pair{"mark", 0},
                                       {"NNA", 0x11},
                                       {"fadeout high", 0x15},
                                       {"keyboard note", 0x40 + 2 * 60},
                                       {"keyboard sample", 0x41 + 2 * 60},
                                       {"volume envelope flags", 0x130},
                                       {"volume envelope nodes", 0x131},
                                       {"volume loop end", 0x133},
                                       {"volume sustain end", 0x135},
                                       {"volume node tick", 0x137 + 3},
                                       {"pitch envelope flags", 0x1D4}})
            fields.push_back({"instrument at " + std::to_string(i) + " " + name, i + size_t(at)});
    for (size_t s : ends(layout.sampleHeaders))
        for (const auto& [name, at] : {std::pair{"mark", 0},
                                       {"flags", 0x12},
                                       {"convert", 0x2E},
                                       {"length", 0x30},
                                       {"length high", 0x33},
                                       {"loop begin", 0x34},
                                       {"loop end", 0x38},
                                       {"sustain end", 0x44},
                                       {"data pointer", 0x48},
                                       {"data pointer high", 0x4B}})
            fields.push_back({"sample at " + std::to_string(s) + " " + name, s + size_t(at)});
    for (size_t p : ends(layout.patterns))
        for (const auto& [name, at] : {std::pair{"length", 0},
                                       {"length high", 1},
                                       {"rows", 2},
                                       {"rows high", 3},
                                       {"first channel byte", 8},
                                       {"first mask", 9},
                                       {"second byte after", 10}})
            fields.push_back({"pattern at " + std::to_string(p) + " " + name, p + size_t(at)});
    return fields;
}

SoundError loadAndCheck(const std::vector<uint8_t>& bytes, size_t size, SweepTally& tally) {
    ItSong song(InputFile::shared().hold(bytes.data(), size));
    SoundError result = song.load();
    EXPECT_TRUE(result == SND_OK || result == SND_ERR_NO_MEMORY || result == SND_ERR_READ ||
                result == SND_ERR_UNKNOWN_FORMAT)
        << "code " << result;
    if (result == SND_ERR_READ) {
        EXPECT_NE(song.loadFailure().part, LoadPart::None);
        EXPECT_EQ(song.loadFailure().endByte, int64_t(size));
    }
    if (result != SND_OK) return result;
    EXPECT_EQ(findItModelFault(song), "");
    ItSong copy(song);
    EXPECT_EQ(findItCopyFault(song, copy), "");
    ++tally.loaded;
    return result;
}

TEST(ItCorpusSweep, CutAndMutatedFilesFailWithACodeOrKeepTheModel) {
    SweepTally tally;
    for (const std::string& path : itCorpusFiles()) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readWholeFile(path);
        ItLayout layout = layoutOf(bytes);
        ASSERT_LE(layout.end, bytes.size());
        ++tally.files;

        for (size_t cut : cutOffsets(layout)) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            SoundError result = loadAndCheck(bytes, cut, tally);
            EXPECT_EQ(result, cut >= layout.end ? SND_OK
                              : cut < 4         ? SND_ERR_UNKNOWN_FORMAT
                                                : SND_ERR_READ);
            ++tally.cuts;
            ++tally.cutOutcomes[result];
        }

        // Mutations decide by header bytes, so they run on the file with its samples cut
        // short: the same structure, loaded in a fraction of the time.
        bytes = itWithShortSamples(bytes, IT_SEED_SAMPLE_FRAMES);
        ASSERT_FALSE(bytes.empty());
        layout = layoutOf(bytes);
        ASSERT_EQ(layout.end, bytes.size());
        mutateFields(
            bytes, mutationFields(layout, bytes), tally,
            [&tally](const std::vector<uint8_t>& b) { return loadAndCheck(b, b.size(), tally); });
    }
    EXPECT_EQ(tally.files, 14u);
    tally.print("IT");
}

} // namespace
} // namespace gf1::test

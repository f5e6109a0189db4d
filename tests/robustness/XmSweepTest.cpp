// Every XM of the test data cut short at the edges of its structure, and with single bytes of
// its headers changed (in the file with short samples): each load gives a loader's code, or a
// song that keeps the XM model's promises and copies whole.
#include "CorpusSweep.h"
#include "fuzz/InputFile.h"
#include "fuzz/Seeds.h"
#include "fuzz/SongInvariants.h"
#include "fuzz/XmInvariants.h"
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

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return littleEndian32(b.data() + at);
}

uint16_t read16(const std::vector<uint8_t>& b, size_t at) {
    return littleEndian16(b.data() + at);
}

// Where the parts of an XM file lie, followed through its size fields.
struct XmLayout {
    std::vector<size_t> patterns;                      // pattern header offsets
    std::vector<size_t> instruments;                   // instrument header offsets
    std::vector<size_t> sampleHeaders;                 // sample header offsets
    std::vector<std::pair<size_t, size_t>> sampleData; // (offset, bytes)
    size_t end = 0;                                    // one past the last byte the loader reads
};

XmLayout layoutOf(const std::vector<uint8_t>& b) {
    XmLayout layout;
    size_t at = 60 + read32(b, 60);
    for (size_t p = 0; p < read16(b, XmWriter::patternCountOffset); ++p) {
        layout.patterns.push_back(at);
        at += read32(b, at) + read16(b, at + 7);
    }
    for (size_t i = 0; i < read16(b, XmWriter::instrumentCountOffset); ++i) {
        layout.instruments.push_back(at);
        const size_t count = read16(b, at + 27);
        const size_t sampleHeaderSize = count > 0 ? read32(b, at + 29) : 0;
        at += read32(b, at);
        std::vector<size_t> lengths;
        for (size_t s = 0; s < count; ++s) {
            layout.sampleHeaders.push_back(at);
            lengths.push_back(read32(b, at));
            at += sampleHeaderSize;
        }
        for (size_t length : lengths) {
            layout.sampleData.push_back({at, length});
            at += length;
        }
    }
    layout.end = at;
    return layout;
}

// Cuts in the module header, then the edges of the patterns, instrument headers, sample
// headers and sample data thinned evenly to CUTS_PER_FILE in all, and the whole file.
std::vector<size_t> cutOffsets(const XmLayout& layout) {
    std::set<size_t> cuts = {0, 1, 16, 17, 37, 38, 58, 60, 61, 64, 68, 70, 72, 76, 79, 80, 200};
    std::set<size_t> edges;
    for (size_t p : layout.patterns)
        edges.insert({p, p + 1, p + 5, p + 7, p + 9, p + 10});
    for (size_t i : layout.instruments)
        edges.insert({i, i + 4, i + 27, i + 29, i + 33, i + 129, i + 225, i + 239});
    for (size_t s : layout.sampleHeaders)
        edges.insert({s, s + 4, s + 14, s + 39});
    for (const auto& [at, bytes] : layout.sampleData)
        if (bytes > 0) edges.insert({at, at + bytes / 2, at + bytes - 1});
    return thinnedCuts(cuts, edges, layout.end);
}

// The bytes the loader decides by: header counts and sizes, the first and last pattern's
// header, the first and last instrument's sizes, counts, note map and envelope bytes, and the
// first and last sample header's lengths, loop and type.
std::vector<SweepField> mutationFields(const XmLayout& layout) {
    std::vector<SweepField> fields = {
        {"version", 58},       {"header size", 60}, {"header size high", 63}, {"song length", 64},
        {"restart", 66},       {"channels", 68},    {"channels high", 69},    {"patterns", 70},
        {"patterns high", 71}, {"instruments", 72}, {"instruments high", 73}, {"flags", 74},
        {"speed", 76},         {"bpm", 78},         {"order 0", 80},
    };
    std::set<size_t> patterns, instruments, samples;
    if (!layout.patterns.empty()) patterns = {layout.patterns.front(), layout.patterns.back()};
    if (!layout.instruments.empty())
        instruments = {layout.instruments.front(), layout.instruments.back()};
    if (!layout.sampleHeaders.empty())
        samples = {layout.sampleHeaders.front(), layout.sampleHeaders.back()};
    for (size_t p : patterns)
        for (const auto& [name, at] : {std::pair{"header length", 0},
                                       {"header length high", 3},
                                       {"rows", 5},
                                       {"rows high", 6},
                                       {"packed size", 7},
                                       {"packed size high", 8},
                                       {"first cell", 9}})
            fields.push_back({"pattern at " + std::to_string(p) + " " + name, p + size_t(at)});
    for (size_t i : instruments)
        for (const auto& [name, at] : {std::pair{"header size", 0},
                                       {"header size high", 3},
                                       {"samples", 27},
                                       {"sample header size", 29},
                                       {"note map", 33},
                                       {"volume point tick", 133},
                                       {"volume points", 225},
                                       {"volume sustain", 227},
                                       {"volume loop end", 229},
                                       {"volume type", 233},
                                       {"vibrato depth", 237},
                                       {"fadeout high", 240}})
            fields.push_back({"instrument at " + std::to_string(i) + " " + name, i + size_t(at)});
    for (size_t s : samples)
        for (const auto& [name, at] : {std::pair{"length", 0},
                                       {"length high", 3},
                                       {"loop start", 4},
                                       {"loop length", 8},
                                       {"volume", 12},
                                       {"type", 14},
                                       {"relative note", 16}})
            fields.push_back({"sample at " + std::to_string(s) + " " + name, s + size_t(at)});
    return fields;
}

SoundError loadAndCheck(const std::vector<uint8_t>& bytes, size_t size, SweepTally& tally) {
    XmSong song(InputFile::shared().hold(bytes.data(), size));
    SoundError result = song.load();
    EXPECT_TRUE(result == SND_OK || result == SND_ERR_NO_MEMORY || result == SND_ERR_READ ||
                result == SND_ERR_UNKNOWN_FORMAT)
        << "code " << result;
    EXPECT_EQ(findFailureFault(song, result, size), "");
    if (result != SND_OK) return result;
    EXPECT_EQ(findXmModelFault(song), "");
    XmSong copy(song);
    EXPECT_EQ(findXmCopyFault(song, copy), "");
    ++tally.loaded;
    return result;
}

TEST(XmCorpusSweep, CutAndMutatedFilesFailWithACodeOrKeepTheModel) {
    SweepTally tally;
    for (const std::string& path : xmCorpusFiles()) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes = readWholeFile(path);
        XmLayout layout = layoutOf(bytes);
        ASSERT_EQ(layout.end, bytes.size()); // the test data end with their last sample
        ++tally.files;

        for (size_t cut : cutOffsets(layout)) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            SoundError result = loadAndCheck(bytes, cut, tally);
            EXPECT_EQ(result, cut >= layout.end ? SND_OK : SND_ERR_READ);
            ++tally.cuts;
            ++tally.cutOutcomes[result];
        }

        // Mutations decide by header bytes, so they run on the file with its samples cut
        // short: the same structure, loaded in a fraction of the time.
        bytes = xmWithShortSamples(bytes, CORPUS_SEED_SAMPLE_BYTES);
        ASSERT_FALSE(bytes.empty());
        layout = layoutOf(bytes);
        mutateFields(bytes, mutationFields(layout), tally, [&tally](const std::vector<uint8_t>& b) {
            return loadAndCheck(b, b.size(), tally);
        });
    }
    tally.print("XM");
}

} // namespace
} // namespace gf1::test

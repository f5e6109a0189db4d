// The real XM files through the whole player: each renders with sound, the same bytes twice.
#include "support/LoadSong.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace gf1::test {
namespace {

constexpr uint32_t CARD_BYTES = 1024 * 1024;
constexpr uint32_t BANK_BYTES = 256 * 1024; // no voice leaves its bank

// Whether the song's samples cannot go on the largest card at all, even with its 16-bit samples
// uploaded as 8-bit, as the driver does when they find no room.
bool tooLargeForTheCard(const Song& song) {
    uint64_t total = 0;
    for (int k = 0; k < song.sampleCount; ++k) {
        const Sample& s = song.samples[k];
        const uint32_t bytes = (s.flags & SAMPLE_16BIT) != 0 ? s.length / 2 : s.length;
        if (bytes > BANK_BYTES) return true;
        total += bytes;
    }
    return total > CARD_BYTES;
}

int peak(const std::vector<uint8_t>& wav) {
    int most = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        most = std::max(most, std::abs(int(int16_t(uint16_t(wav[i] | wav[i + 1] << 8)))));
    return most;
}

TEST(XmRender, EveryCorpusFileSoundsTheSameTwice) {
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("gf1play-xm-" + std::to_string(::getpid()) + ".wav"))
                                .string();
    int rendered = 0;
    for (const std::string& path : xmCorpusFiles()) {
        SCOPED_TRACE(path);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        std::vector<uint8_t> first;
        for (int pass = 0; pass < 2; ++pass) {
            ProgramRun run = runGf1play({path, "--render", out, "--seconds", "3"});
            if (tooLargeForTheCard(*loaded.song)) {
                EXPECT_EQ(run.status, 1);
                EXPECT_NE((run.out + run.err).find("on-board memory"), std::string::npos);
                break;
            }
            ASSERT_EQ(run.status, 0) << run.err;
            std::vector<uint8_t> wav = readWholeFile(out);
            EXPECT_GT(peak(wav), 1000);
            if (pass == 0)
                first = std::move(wav);
            else
                EXPECT_TRUE(wav == first) << "the second render differs";
            rendered += pass;
        }
    }
    std::filesystem::remove(out);
    EXPECT_GE(rendered, 26); // all but the file with a 2.3 MB sample
}

} // namespace
} // namespace gf1::test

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
    const std::vector<std::string> files = xmCorpusFiles();
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> first;
        for (int pass = 0; pass < 2; ++pass) {
            ProgramRun run = runGf1play({path, "--render", out, "--seconds", "3"});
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
    EXPECT_EQ(rendered, int(files.size())); // a 1 MB card holds every one, some reduced
}

} // namespace
} // namespace gf1::test

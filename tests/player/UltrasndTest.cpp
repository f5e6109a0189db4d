// The fitted card and ULTRASND: the program finds the card by the line of its setup program
// unless the environment gives one, and a PC without the card has no such line.
#include "support/ModWriter.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

struct CardCase {
    std::vector<std::string> options;
    std::string ultrasnd; // "" = not set
    int status;
    std::string out;
};

TEST(Ultrasnd, FollowsTheFittedCardUnlessTheEnvironmentSetsIt) {
    TempFile song(ModWriter(4).bytes(), ".mod");
    TempFile wav({}, ".wav");
    const CardCase cases[] = {
        {{}, "", 0, ""},
        {{"--card-port", "240", "--card-irq", "5", "--card-dma", "3"}, "", 0, ""},
        {{}, "220,1,1,11,11", 0, ""},
        {{"--card-port", "240"}, "220,1,1,11,11", 1, "No sound card found\n"},
        {{"--no-card"}, "", 1, "No sound card environment variable\n"},
        {{"--no-card"}, "220,1,1,11,11", 1, "No sound card found\n"},
    };
    for (const CardCase& c : cases) {
        std::vector<std::string> args = {song.path(), "--render", wav.path(), "--seconds", "0.1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ProgramRun run =
            runGf1play(args, {c.ultrasnd.empty() ? "ULTRASND" : "ULTRASND=" + c.ultrasnd});
        std::string what = ::testing::PrintToString(c.options) + " ULTRASND=" + c.ultrasnd;
        EXPECT_EQ(run.status, c.status) << what << '\n' << run.err;
        EXPECT_EQ(run.out, c.out) << what;
    }
}

} // namespace
} // namespace gf1::test

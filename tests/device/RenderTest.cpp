// End to end on the software machine: songs rendered through the driver sound, at the pitch
// their periods ask for, the same every time, with the interrupt-flag discipline kept.
#include "CardRig.h"
#include "SongRender.h"
#include "Songs.h"
#include "TraceText.h"
#include "sequencer/Player.h"
#include "sequencer/RowTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace gf1::test {
namespace {

// A one-cycle sine of 32 samples at a period: the voice plays 3546895 / period samples a second.
class Pitch : public ::testing::TestWithParam<int> {};

TEST_P(Pitch, IsTheAmigaRateOverTheCycle) {
    CardRig rig;
    rig.trace().setRecording(false);
    Loaded loaded = mustLoad(toneSong(GetParam()));
    std::vector<int16_t> stereo = render(rig, *loaded.song, 1.5);
    // From 0.3 s on the note (started on the sixth tick, 0.12 s) has faded in.
    std::vector<double> mono = monoFrom(stereo, size_t(0.3 * rig.frameRateHz()));
    const double expected = 3546895.0 / GetParam() / 32;
    EXPECT_NEAR(measuredHz(mono, rig.frameRateHz()), expected, expected * 0.005);
}

INSTANTIATE_TEST_SUITE_P(Periods, Pitch, ::testing::Values(113, 214, 428, 856, 1712));

double rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

std::vector<std::string> corpusNames() {
    std::vector<std::string> names;
    for (const std::string& path : corpusFiles())
        names.push_back(std::filesystem::path(path).filename().string());
    return names;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

// Every corpus file sounds within its first seconds, and renders byte for byte the same twice.
TEST_P(Corpus, SoundsAndRendersTheSameTwice) {
    const std::string path = corpusDir() + "/" + GetParam();
    std::vector<int16_t> first, second;
    for (std::vector<int16_t>* out : {&first, &second}) {
        CardRig rig;
        rig.trace().setRecording(false);
        Loaded loaded = loadFile(path);
        ASSERT_EQ(loaded.result, SND_OK);
        *out = render(rig, *loaded.song, 4.0);
    }
    EXPECT_GT(rms(first), 100.0);
    EXPECT_TRUE(first == second);
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(corpusNames()), [](const auto& test) {
    std::string name;
    for (char c : test.param)
        name += std::isalnum(uint8_t(c)) ? c : '_';
    return name;
});

// Over a whole session, every access to the select and data ports happens with the interrupt
// flag clear; only the probe's two reset writes run outside a bracket, as they may.
TEST(Discipline, SelectAndDataPortsOnlyWithInterruptsOff) {
    CardRig rig;
    Loaded loaded = loadFile(corpusDir() + "/bugsquish--corpses.mod");
    ASSERT_EQ(loaded.result, SND_OK);
    render(rig, *loaded.song, 3.0);
    Sample& sample = loaded.song->samples[0];
    ASSERT_EQ(rig.device().uploadSample(sample), SND_OK);
    const int voice = rig.device().allocVoice();
    rig.device().playSample(voice, 3, sample);
    rig.run(1000);
    rig.device().stopVoice(voice);
    rig.destroyDevice();

    auto accesses = rig.trace().take();
    ASSERT_GT(accesses.size(), 10000u);
    std::vector<std::string> open;
    for (const PortAccess& a : accesses)
        if (a.port >= 0x322 && a.port <= 0x325 && a.interruptsEnabled) open.push_back(describe(a));
    // Each probe writes register 0x4C twice; the session opened once.
    EXPECT_EQ(open, (std::vector<std::string>{"out8 0x323 0x4C", "out8 0x325 0x00",
                                              "out8 0x323 0x4C", "out8 0x325 0x01"}));
    EXPECT_TRUE(rig.interrupts().enabled());
}

// The song's end as the row trace measures it is where the card's song ends, at every tempo:
// the last row has been read by then and the restart comes right after. The trace times each
// tick as the driver programs the card's timers, so the two agree to the part of a step by
// which a timer started between its steps comes early, and a frame. The cases are long enough
// that ticks of the nearest whole count, or a change of tempo one tick late, would put the end
// further off than that.
struct EndCase {
    int tempo;
    int positions;
};

class SongEndOnTheCard : public ::testing::TestWithParam<EndCase> {};

TEST_P(SongEndOnTheCard, LastRowReadAndNoRestartYet) {
    const EndCase c = GetParam();
    ModWriter mod(4);
    std::vector<int> orders(size_t(c.positions), 0);
    for (int p = 0; p < c.positions; ++p)
        orders[size_t(p)] = p;
    mod.orders(orders).cell(0, 0, 0, 0, 0, 0xF, c.tempo);
    Loaded loaded = mustLoad(mod);
    const SongEnd end = findSongEnd(*loaded.song);
    ASSERT_EQ(end.reason, SongEndReason::RowRepeated);
    const double tick = 2.5 / c.tempo;
    const double lateBy = 0.001;

    CardRig early, late;
    for (CardRig* rig : {&early, &late}) {
        ASSERT_EQ(rig->device().prepareSong(*loaded.song, 0), SND_OK);
        rig->device().startSong(*loaded.song);
        const double seconds = rig == &early ? end.seconds - tick / 2 : end.seconds + lateBy;
        rig->run(uint64_t(seconds * rig->frameRateHz()));
        const RowRead read = player.lastRead;
        rig->device().stopSong(*loaded.song);
        EXPECT_EQ(rig->device().freeSong(*loaded.song), SND_OK);
        if (rig == &early) {
            EXPECT_EQ(read.position, c.positions - 1) << "tempo " << c.tempo;
            EXPECT_EQ(read.row, 63) << "tempo " << c.tempo;
        } else {
            EXPECT_EQ(read.position, 0) << "tempo " << c.tempo;
            EXPECT_EQ(read.row, 0) << "tempo " << c.tempo;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tempos, SongEndOnTheCard,
                         ::testing::Values(EndCase{40, 3}, EndCase{99, 4}, EndCase{124, 2},
                                           EndCase{125, 1}, EndCase{150, 2}, EndCase{255, 2}));

} // namespace
} // namespace gf1::test

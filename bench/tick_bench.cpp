// The cost of one Player::tick for 4, 8 and 32 busy channels, against the interrupt's budget of
// one tick at tempo 255 (Google Benchmark: --benchmark_filter, --benchmark_format=json, ...).
#include "sequencer/Player.h"
#include "song/Song.h"

#include <benchmark/benchmark.h>

#include <new>

namespace {

using namespace gf1;

// Effects on every channel of every row, with a note on most, so each tick does real work.
constexpr PatternCell busyCells[] = {
    {1, 50, 0x00, 0x37}, // arpeggio
    {2, 52, 0x04, 0x48}, // vibrato
    {1, 40, 0x03, 0x04}, // tone portamento
    {2, 60, 0x07, 0x36}, // tremolo
    {0, 0, 0x0A, 0x21},  // volume slide
    {1, 30, 0x01, 0x02}, // portamento up
    {2, 44, 0x0E, 0x93}, // retrigger
    {1, 70, 0x06, 0x01}, // vibrato and volume slide
    {0, 0, 0x05, 0x10},  // tone portamento and volume slide
    {2, 20, 0x02, 0x01}, // portamento down
    {1, 66, 0x0E, 0xC4}, // note cut
    {2, 48, 0x0E, 0xD2}, // note delay
};
constexpr int busyKinds = sizeof(busyCells) / sizeof(busyCells[0]);

// A song built in memory: no file behind it.
class BusySong : public Song {
public:
    explicit BusySong(int channels) : Song(""), channels_(channels) {}

    SoundError load() override {
        channelCount = channels_;
        sampleCount = 2;
        samples = new (std::nothrow) Sample[2];
        if (samples == nullptr) return SND_ERR_NO_MEMORY;
        samples[0].volume = 64;
        samples[1].volume = 40;
        samples[1].finetuneBase = 3 * 60;
        songLength = 4;
        for (int i = 0; i < songLength; ++i)
            orders[i] = uint8_t(i);
        masterVolume = 255;
        countPatterns();
        patternBytes = channelCount * 256;
        if (SoundError result = allocatePatterns(); result != SND_OK) return result;
        for (int p = 0; p < patternCount; ++p)
            for (int row = 0; row < ROWS_PER_PATTERN; ++row)
                for (int k = 0; k < channelCount; ++k) {
                    const PatternCell& c = busyCells[(row + k + p) % busyKinds];
                    uint8_t* cell = patterns[p] + (row * channelCount + k) * 4;
                    cell[0] = c.sample;
                    cell[1] = c.note;
                    cell[2] = c.effect;
                    cell[3] = c.param;
                }
        return SND_OK;
    }

private:
    int channels_;
};

// One Player::tick with every channel busy. "ticks_in_budget" is how many such ticks fit into
// the interrupt's budget of one tick at the highest tempo (shown as a rate, with "/s").
void BM_PlayerTick(benchmark::State& state) {
    constexpr double budgetSeconds = 2.5 / 255; // one tick at tempo 255
    BusySong song(int(state.range(0)));
    if (song.load() != SND_OK) {
        state.SkipWithError("the song could not be built");
        return;
    }
    Player::play(song);
    player.speed = int32_t(state.range(1));
    for (int k = 0; k < 10'000; ++k) // through the first patterns, as a song in mid-play
        Player::tick();
    for (auto _ : state)
        Player::tick();
    song.stop();
    state.counters["ticks_in_budget"] =
        benchmark::Counter(double(state.iterations()) * budgetSeconds, benchmark::Counter::kIsRate);
}

} // namespace

// Speed 1 reads a row on every tick, the worst case; speed 6 is the usual.
BENCHMARK(BM_PlayerTick)->ArgNames({"channels", "speed"})->ArgsProduct({{4, 8, 32}, {6, 1}});

BENCHMARK_MAIN();

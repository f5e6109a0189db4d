// Songs whose samples don't fit the card: preparation stops at the first sample that has no
// room, and the device is left whole, ready for the next song.
#include "fuzz/CardHeapCheck.h"
#include "fuzz/FuzzCard.h"
#include "sequencer/Player.h"
#include "support/LoadSong.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <utility>
#include <vector>

namespace gf1::test {
namespace {

// Samples of `count` x `bytes`, the song plays sample 1 so that a render would be heard.
std::vector<uint8_t> modWithSamples(int count, int bytes) {
    ModWriter mod(4);
    mod.orders({0}).cell(0, 0, 0, 1, 428);
    for (int k = 1; k <= count; ++k)
        mod.sample(k, {.data = std::vector<uint8_t>(size_t(bytes), uint8_t(k * 7)),
                       .loopStartBytes = 0,
                       .loopLengthBytes = bytes});
    return mod.bytes();
}

std::vector<uint8_t> dsmWith16BitSamples(int count, int bytes) {
    DsmWriter dsm(4, count);
    dsm.orders({0}).cell(0, 0, 0, {1, 50, 0, 0});
    for (int k = 1; k <= count; ++k)
        dsm.sample(k, {.data = std::vector<uint8_t>(size_t(bytes), uint8_t(k * 5)),
                       .width = 16,
                       .loopStart = 0,
                       .loopLength = bytes});
    return dsm.bytes();
}

// A sample takes its length + 8 (16-bit: + 32) rounded up to 32 bytes, and no block crosses a bank
// (the first bank holds 0x3FFC0 bytes on a 256 KB card, every bank 0x3FFE0 otherwise).
struct Pressure {
    const char* name;
    uint32_t memoryKb;
    std::function<Loaded()> load;
    int firstMissing; // the sample, counted from 1, at which the card is full
};

void PrintTo(const Pressure& c, std::ostream* out) {
    *out << c.name;
}

const Pressure cases[] = {
    // 31 x 8512 bytes: 30 fill the one block, the 31st finds 6720 bytes left
    {"mod-31x8500-on-256k", 256, [] { return loadModBytes(modWithSamples(31, 8500)); }, 31},
    // 31 x 17024: 15 per bank
    {"mod-31x17000-on-512k", 512, [] { return loadModBytes(modWithSamples(31, 17000)); }, 31},
    // 31 x 25408: 10 per bank
    {"mod-31x25400-on-768k", 768, [] { return loadModBytes(modWithSamples(31, 25400)); }, 31},
    // the largest MOD sample takes 0x20020 bytes: one per bank, the 8 bytes past the data see
    // to it that two never share a bank
    {"mod-31x128k-on-768k", 768, [] { return loadModBytes(modWithSamples(31, 131070)); }, 4},
    // 16-bit DSM samples of 65024 bytes: 4 per bank
    {"dsm16-9x65000-on-512k", 512, [] { return loadDsmBytes(dsmWith16BitSamples(9, 65000)); }, 9},
};

// A song that fits anywhere: one looped sine, played at once on channel 0.
Loaded smallSong() {
    std::vector<uint8_t> sine(64);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            uint8_t(int8_t(std::lround(100 * std::sin(2 * std::numbers::pi * double(i) / 64))));
    ModWriter mod(4);
    mod.orders({0}).cell(0, 0, 0, 1, 428);
    mod.sample(1, {.data = sine, .loopStartBytes = 0, .loopLengthBytes = 64});
    return loadModBytes(mod.bytes());
}

std::vector<int16_t> render(FuzzCard& card, double seconds) {
    std::vector<int16_t> out(size_t(seconds * card.machine.frameRateHz()) * 2);
    card.machine.render(out.data(), out.size() / 2);
    return out;
}

double rms(const std::vector<int16_t>& samples, size_t from) {
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - from));
}

void expectFreshHeap(FuzzCard& card, uint32_t memoryKb) {
    std::vector<HeapBlock> blocks;
    ASSERT_EQ(readFreeList(card.device, memoryKb * 1024, blocks), "");
    EXPECT_EQ(describe(blocks), describe(freshFreeList(memoryKb)));
}

// The song that doesn't fit: the samples before the first that has no room are on the card,
// that one and those after it are untouched, and nothing runs.
void expectStoppedAtTheFullCard(FuzzCard& card, const Pressure& c, Song& song) {
    struct Loop {
        uint32_t start, length;
        uint8_t flags;
    };
    std::vector<Loop> before;
    for (int k = 0; k < song.sampleCount; ++k)
        before.push_back(
            {song.samples[k].loopStart, song.samples[k].loopLength, song.samples[k].flags});
    ASSERT_EQ(card.device.prepareSong(song, 0), SND_ERR_NO_DRAM);
    EXPECT_STREQ(errorMessage(SND_ERR_NO_DRAM), "Not enough on-board memory for DRAM base cards");
    for (int k = 0; k < song.sampleCount; ++k) {
        SCOPED_TRACE("sample " + std::to_string(k + 1));
        const Sample& s = song.samples[k];
        if (k + 1 < c.firstMissing) {
            EXPECT_NE(s.cardAddress, 0u);
        } else {
            EXPECT_EQ(s.cardAddress, 0u);
            EXPECT_EQ(s.loopStart, before[size_t(k)].start);
            EXPECT_EQ(s.loopLength, before[size_t(k)].length);
            EXPECT_EQ(s.flags, before[size_t(k)].flags);
        }
    }
    // The timer was never started and every voice is halted: no tick, no sound.
    const std::vector<int16_t> out = render(card, 0.2);
    EXPECT_EQ(card.machine.interruptsDelivered(), 0u);
    EXPECT_EQ(rms(out, 0), 0.0);
}

// The next song prepares, plays and gives its memory back as if the card were new.
void expectCleanSecondSong(FuzzCard& card, uint32_t memoryKb) {
    Loaded next = smallSong();
    ASSERT_EQ(next.result, SND_OK);
    ASSERT_EQ(card.device.prepareSong(*next.song, 0), SND_OK);
    std::vector<HeapBlock> blocks;
    ASSERT_EQ(readFreeList(card.device, memoryKb * 1024, blocks), "");
    EXPECT_EQ(findPlacementFault(*next.song, blocks, memoryKb * 1024), "");
    EXPECT_EQ(blocks.size(), freshFreeList(memoryKb).size()); // one small block cut, no more

    card.device.startSong(*next.song);
    const std::vector<int16_t> out = render(card, 0.5);
    card.device.stopSong(*next.song);
    EXPECT_GT(card.machine.interruptsDelivered(), 20u); // 50 ticks a second at tempo 125
    EXPECT_GT(player.lastRead.count, 0u);
    // The note fades in over the first ticks; from 0.25 s on it is at full volume.
    EXPECT_GT(rms(out, out.size() / 2), 1000.0);

    ASSERT_EQ(card.device.freeSong(*next.song), SND_OK);
    expectFreshHeap(card, memoryKb);
}

class CardMemoryPressure : public ::testing::TestWithParam<Pressure> {};

TEST_P(CardMemoryPressure, FailedSongGivesItsMemoryBackAndTheNextPlays) {
    const Pressure& c = GetParam();
    Loaded big = c.load();
    ASSERT_EQ(big.result, SND_OK);
    FuzzCard card(c.memoryKb);
    expectStoppedAtTheFullCard(card, c, *big.song);
    ASSERT_EQ(card.device.freeSong(*big.song), SND_OK);
    for (int k = 0; k < big.song->sampleCount; ++k)
        EXPECT_EQ(big.song->samples[k].cardAddress, 0u) << "sample " << k + 1;
    expectFreshHeap(card, c.memoryKb);
    expectCleanSecondSong(card, c.memoryKb);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardMemoryPressure, ::testing::ValuesIn(cases),
                         [](const auto& test) {
                             std::string name = test.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// The player gives nothing back after a failed preparation; the next preparation opens the
// card afresh and must not trip over what the failed one left on it.
TEST(CardMemoryPressure, NextSongWithoutFreeingTheFailedOne) {
    const Pressure& c = cases[0];
    Loaded big = c.load();
    ASSERT_EQ(big.result, SND_OK);
    FuzzCard card(c.memoryKb);
    expectStoppedAtTheFullCard(card, c, *big.song);
    expectCleanSecondSong(card, c.memoryKb);
}

// A 16-bit XM sample of `frames` frames whose high bytes count 0, 3, 6, ... and whose low bytes
// are never 0, looped over its second half, played at once.
std::vector<uint8_t> xmWithSamples(const std::vector<std::pair<int, bool>>& framesAndWidth) {
    XmWriter xm(framesAndWidth.size() > 1 ? 2 : 1);
    xm.orders({0});
    for (size_t k = 0; k < framesAndWidth.size(); ++k) {
        const auto [frames, wide] = framesAndWidth[k];
        XmSampleData sample;
        sample.sixteenBit = wide;
        for (int i = 0; i < frames; ++i)
            sample.values.push_back(wide ? int(int8_t(uint8_t(i * 3))) * 256 + 0x55 : 20);
        const int frameBytes = wide ? 2 : 1;
        sample.loopStartBytes = frames / 2 * frameBytes;
        sample.loopLengthBytes = frames / 2 * frameBytes;
        sample.loopKind = 1;
        XmInstrumentData instrument;
        instrument.samples.push_back(sample);
        xm.instrument(int(k) + 1, instrument);
        xm.cell(0, 0, int(k), {49, int(k) + 1, 0, 0, 0});
    }
    return xm.bytes();
}

// The data a reduced sample holds, worked out from its data as loaded: the high byte of each
// frame when narrowed, then per halving the mean of each pair of frames, rounded down (the last
// frame of an odd count on its own).
std::vector<int> heldFrames(const Sample& loaded, bool narrowed, int halvings) {
    const bool wide = (loaded.flags & SAMPLE_16BIT) != 0;
    std::vector<int> frames;
    for (uint32_t i = 0; i + (wide ? 1 : 0) < loaded.length; i += wide ? 2 : 1)
        frames.push_back(wide ? int(int16_t(uint16_t(loaded.data[i] | loaded.data[i + 1] << 8)))
                              : int(int8_t(loaded.data[i])));
    if (wide && narrowed)
        for (int& f : frames)
            f = int(int8_t(uint8_t(uint16_t(f) >> 8)));
    for (int h = 0; h < halvings; ++h) {
        std::vector<int> half;
        for (size_t i = 0; i < frames.size(); i += 2)
            half.push_back(
                int(std::floor((frames[i] + frames[std::min(i + 1, frames.size() - 1)]) / 2.0)));
        frames = half;
    }
    return frames;
}

// S3M and XM samples that don't fit as they are: placed largest first, 8-bit ones across bank
// boundaries, 16-bit ones narrowed largest first where that is not enough, then halved in rate;
// MOD and DSM songs fail as before.
TEST(CardMemoryPressure, SamplesWithoutRoomAreReducedUntilTheyFit) {
    struct Held {
        bool narrowed;
        int halvings;
        bool acrossBanks;
    };
    struct Case {
        const char* name;
        uint32_t memoryKb;
        std::function<Loaded()> load;
        SoundError prepared;
        std::vector<Held> held; // per sample
    } reducing[] = {
        {"xm16 above a bank",
         1024,
         [] {
             return loadXmBytes(xmWithSamples({{150000, true}}));
         },
         SND_OK,
         {{true, 0, false}}},
        {"two xm16 on a 256k card: the first of the largest narrowed",
         256,
         [] {
             return loadXmBytes(xmWithSamples({{75000, true}, {75000, true}}));
         },
         SND_OK,
         {{true, 0, false}, {false, 0, false}}},
        {"xm8 above a bank, across it",
         1024,
         [] {
             return loadXmBytes(xmWithSamples({{300000, false}}));
         },
         SND_OK,
         {{false, 0, true}}},
        {"two xm16 above the card even as 8-bit: then half rate",
         256,
         [] {
             return loadXmBytes(xmWithSamples({{150000, true}, {150101, true}}));
         },
         SND_OK,
         {{true, 0, false}, {true, 1, false}}},
        {"dsm16 on a full 512k card", 512,
         [] { return loadDsmBytes(dsmWith16BitSamples(9, 65000)); }, SND_ERR_NO_DRAM,
         std::vector<Held>(9, {false, 0, false})},
    };
    for (const Case& c : reducing) {
        SCOPED_TRACE(c.name);
        Loaded loaded = c.load();
        ASSERT_EQ(loaded.result, SND_OK);
        Song& song = *loaded.song;
        std::vector<Sample> before;
        for (int k = 0; k < song.sampleCount; ++k)
            before.push_back(song.samples[k]);
        FuzzCard card(c.memoryKb);
        ASSERT_EQ(card.device.prepareSong(song, 0), c.prepared);
        for (int k = 0; k < song.sampleCount; ++k) {
            SCOPED_TRACE("sample " + std::to_string(k + 1));
            const Sample& s = song.samples[k];
            const Sample& was = before[size_t(k)];
            const Held& held = c.held[size_t(k)];
            EXPECT_EQ(s.narrowed, held.narrowed);
            EXPECT_EQ(s.rateShift, held.halvings);
            if (c.prepared != SND_OK) {
                EXPECT_EQ(s.flags, was.flags);
                EXPECT_EQ(s.length, was.length);
                continue;
            }
            const bool wide = (was.flags & SAMPLE_16BIT) != 0 && !held.narrowed;
            const uint32_t frameBytes = wide ? 2 : 1;
            ASSERT_EQ(s.flags, uint8_t(wide ? was.flags : was.flags & ~SAMPLE_16BIT));
            const std::vector<int> frames = heldFrames(was, held.narrowed, held.halvings);
            ASSERT_EQ(s.length, frames.size() * frameBytes);
            // The loop in frames, halved with the rate (rounded down at both ends).
            const uint32_t wasFrame = (was.flags & SAMPLE_16BIT) != 0 ? 2 : 1;
            const uint32_t loopBegin = was.loopStart / wasFrame >> held.halvings;
            const uint32_t loopEnd = (was.loopStart + was.loopLength) / wasFrame >> held.halvings;
            EXPECT_EQ(s.loopStart, s.cardAddress + loopBegin * frameBytes);
            EXPECT_EQ(s.loopLength, s.cardAddress + loopEnd * frameBytes);
            const uint32_t blockEnd = s.cardAddress + s.length + 7;
            EXPECT_EQ(s.cardAddress / 0x40000 != blockEnd / 0x40000, held.acrossBanks);
            // On the card up to the loop's end: the 8 bytes after it repeat the loop's start.
            int wrong = 0;
            for (uint32_t i = 0; i < frames.size(); ++i) {
                const uint32_t at = i * frameBytes;
                if (s.cardAddress + at >= s.loopLength) {
                    wrong += !wide && int8_t(s.data[at]) != frames[i];
                    continue;
                }
                const int value =
                    wide ? int(int16_t(uint16_t(card.device.dramPeek(s.cardAddress + at) |
                                                card.device.dramPeek(s.cardAddress + at + 1) << 8)))
                         : int(int8_t(card.device.dramPeek(s.cardAddress + at)));
                wrong += value != frames[i] || (!wide && int8_t(s.data[at]) != frames[i]);
            }
            EXPECT_EQ(wrong, 0);
        }
        if (c.prepared != SND_OK) continue;
        std::vector<HeapBlock> blocks;
        ASSERT_EQ(readFreeList(card.device, c.memoryKb * 1024, blocks), "");
        EXPECT_EQ(findPlacementFault(song, blocks, c.memoryKb * 1024), "");
        card.device.startSong(song);
        EXPECT_GT(rms(render(card, 0.5), 0), 100.0);
        card.device.stopSong(song);
        ASSERT_EQ(card.device.freeSong(song), SND_OK);
        expectFreshHeap(card, c.memoryKb);
    }
}

} // namespace
} // namespace gf1::test

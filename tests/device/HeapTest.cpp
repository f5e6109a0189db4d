// The card-memory heap and sample upload, checked in the card's own memory.
#include "CardRig.h"
#include "Songs.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

struct Block {
    uint32_t address;
    uint32_t size;
    bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Block& b) {
    return out << std::hex << "(0x" << b.address << ", 0x" << b.size << ")";
}

// The free list through the driver's own walk, its back links checked on the way.
std::vector<Block> freeList(CardRig& rig) {
    std::vector<Block> blocks;
    uint32_t last = 0;
    EXPECT_TRUE(rig.device().walkFreeList([&](uint32_t at, uint32_t size, uint32_t backLink) {
        EXPECT_EQ(backLink, last) << "back link of " << at;
        blocks.push_back({at, size});
        last = at;
        return blocks.size() < 64;
    }));
    return blocks;
}

const std::vector<Block> fourBanks = {
    {32, 0x3FFE0}, {0x40020, 0x3FFE0}, {0x80020, 0x3FFE0}, {0xC0020, 0x3FFE0}};

// A sample with data 0, 1, 2, ... (mod 251, so that no 8 bytes repeat by accident).
void fill(Sample& sample, uint32_t length, uint8_t flags = 0, uint32_t loopStart = 0,
          uint32_t loopLength = 0) {
    sample.clear();
    sample.data = new uint8_t[length];
    for (uint32_t i = 0; i < length; ++i)
        sample.data[i] = uint8_t(i % 251);
    sample.length = length;
    sample.flags = flags;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
}

class Heap : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Heap, BanksAfterOpen) {
    CardRig rig(CardConfig{.memoryKb = GetParam()});
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    std::vector<Block> expected;
    if (GetParam() == 256)
        expected = {{32, 0x3FFC0}}; // the top 32 bytes stay outside
    else
        expected.assign(fourBanks.begin(), fourBanks.begin() + GetParam() / 256);
    EXPECT_EQ(freeList(rig), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Heap, ::testing::Values(256u, 512u, 768u, 1024u));

class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.device().open(4, 0), SND_OK);
        rig.trace().setRecording(false);
    }
    CardRig rig;
};

// The top of the first block; the 8 bytes behind an unlooped sample are zeroed on the card.
TEST_F(Upload, ThousandBytesUnlooped) {
    for (uint32_t a = 0x3FFE8; a < 0x3FFF0; ++a)
        rig.setCardByte(a, 0xEE);
    Sample sample;
    fill(sample, 1000);
    ASSERT_EQ(rig.device().uploadSample(sample), SND_OK);
    EXPECT_EQ(sample.cardAddress, 0x3FC00u);
    EXPECT_EQ(sample.loopStart, 0x3FC00u);
    EXPECT_EQ(sample.loopLength, 0x3FFE8u);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(rig.cardByte(0x3FC00 + i), sample.data[i]) << i;
    for (uint32_t a = 0x3FFE8; a < 0x3FFF0; ++a)
        EXPECT_EQ(rig.cardByte(a), 0) << a;
    auto list = freeList(rig);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], (Block{32, 0x3FBE0}));

    EXPECT_EQ(rig.device().dramFree(sample.length + 8, sample.cardAddress), SND_OK);
    EXPECT_EQ(freeList(rig), fourBanks); // coalesced with the rest of its bank
}

TEST_F(Upload, LoopTailRepeatsTheLoopStart) {
    Sample sample;
    fill(sample, 1000, SAMPLE_LOOPED, 100, 4);
    EXPECT_EQ(sample.loopStartOffset(), 100u);
    EXPECT_EQ(sample.loopEndOffset(), 104u);
    ASSERT_EQ(rig.device().uploadSample(sample), SND_OK);
    const uint32_t at = sample.cardAddress;
    EXPECT_EQ(sample.loopStart, at + 100);
    EXPECT_EQ(sample.loopLength, at + 104);
    EXPECT_EQ(sample.loopStartOffset(), 100u); // the same loop, in card addresses now
    EXPECT_EQ(sample.loopEndOffset(), 104u);
    EXPECT_EQ(sample.flags, SAMPLE_LOOPED);
    // A 4-byte loop: bytes 100..103 twice.
    const uint8_t expected[8] = {100, 101, 102, 103, 100, 101, 102, 103};
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rig.cardByte(at + 104 + k), expected[k]) << k;
    // The sample's own bytes behind the loop are overwritten; the rest stays.
    EXPECT_EQ(rig.cardByte(at + 112), 112);
}

TEST_F(Upload, LoopShorterThanItsTailRepeatsItself) {
    Sample sample;
    fill(sample, 64, SAMPLE_LOOPED, 10, 3);
    ASSERT_EQ(rig.device().uploadSample(sample), SND_OK);
    const uint8_t expected[8] = {10, 11, 12, 10, 11, 12, 10, 11};
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rig.cardByte(sample.cardAddress + 13 + k), expected[k]) << k;
}

// Unlooped 16-bit data are followed by 16 zero words: 32 bytes, where 8-bit data have 8.
TEST_F(Upload, LoopStartBeyondTheSampleDropsTheLoop) {
    for (uint32_t a = 0x3F000; a < 0x40000; ++a)
        rig.setCardByte(a, 0xEE);
    Sample sample;
    fill(sample, 1000, SAMPLE_LOOPED | SAMPLE_16BIT, 1200, 50);
    ASSERT_EQ(rig.device().uploadSample(sample), SND_OK);
    EXPECT_EQ(sample.cardAddress, 0x40000u - 1056); // 1032 rounded up, at the top of the bank
    EXPECT_EQ(sample.flags, SAMPLE_16BIT);
    EXPECT_EQ(sample.loopStart, sample.cardAddress);
    EXPECT_EQ(sample.loopLength, sample.cardAddress + 1000);
    for (uint32_t a = sample.cardAddress + 1000; a < sample.cardAddress + 1032; ++a)
        EXPECT_EQ(rig.cardByte(a), 0) << a;
}

// A loop running past the sample ends with it; the tail stays inside the sample's block.
TEST_F(Upload, LoopPastTheEndIsCutAtTheSampleEnd) {
    for (uint32_t a = 0x40000; a < 0x40010; ++a)
        rig.setCardByte(a, 0x77);
    Sample sample;
    fill(sample, 1000, SAMPLE_LOOPED, 10, 995);
    ASSERT_EQ(rig.device().uploadSample(sample), SND_OK);
    ASSERT_EQ(sample.cardAddress, 0x3FC00u);
    EXPECT_EQ(sample.loopStart, 0x3FC00u + 10);
    EXPECT_EQ(sample.loopLength, 0x3FC00u + 1000);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rig.cardByte(0x3FC00 + 1000 + k), 10 + k) << k;
    for (uint32_t a = 0x40000; a < 0x40010; ++a)
        EXPECT_EQ(rig.cardByte(a), 0x77) << a;

    Sample longLoop;
    fill(longLoop, 100, SAMPLE_LOOPED, 0, 5000); // a loop longer than the sample: cut to it
    ASSERT_EQ(rig.device().uploadSample(longLoop), SND_OK);
    EXPECT_EQ(longLoop.loopLength, longLoop.cardAddress + 100);
}

struct Largest {
    uint32_t memoryKb;
    uint32_t bytes;
};

class LargestSample : public ::testing::TestWithParam<Largest> {};

// A whole bank block less the 8 tail bytes fits (and unlinks the block); one byte more doesn't.
TEST_P(LargestSample, FitsAndOneByteMoreDoesNot) {
    CardRig rig(CardConfig{.memoryKb = GetParam().memoryKb});
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    rig.trace().setRecording(false);
    const auto before = freeList(rig);

    Sample tooLarge;
    fill(tooLarge, GetParam().bytes + 1, SAMPLE_LOOPED, 4, 8);
    EXPECT_EQ(rig.device().uploadSample(tooLarge), SND_ERR_NO_DRAM);
    EXPECT_EQ(tooLarge.cardAddress, 0u);
    EXPECT_EQ(tooLarge.loopStart, 4u);
    EXPECT_EQ(tooLarge.loopLength, 8u);
    EXPECT_EQ(freeList(rig), before);

    Sample largest;
    fill(largest, GetParam().bytes);
    ASSERT_EQ(rig.device().uploadSample(largest), SND_OK);
    EXPECT_EQ(largest.cardAddress, 32u);
    EXPECT_EQ(freeList(rig), std::vector<Block>(before.begin() + 1, before.end()));
    EXPECT_EQ(rig.cardByte(32 + GetParam().bytes - 1), largest.data[GetParam().bytes - 1]);
}

INSTANTIATE_TEST_SUITE_P(Cards, LargestSample,
                         ::testing::Values(Largest{256, 0x3FFB8}, Largest{512, 0x3FFD8}));

TEST(HeapAlloc, ExactFitOfTheOnlyBlockEmptiesTheList) {
    CardRig rig(CardConfig{.memoryKb = 256});
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    uint32_t address = 0;
    ASSERT_EQ(rig.device().dramAlloc(0x3FFC0, address), SND_OK);
    EXPECT_EQ(address, 32u);
    EXPECT_EQ(rig.device().heap.head, 0u);
    uint32_t more = 0;
    EXPECT_EQ(rig.device().dramAlloc(1, more), SND_ERR_NO_DRAM);
    EXPECT_EQ(rig.device().dramFree(0x3FFC0, address), SND_OK);
    EXPECT_EQ(freeList(rig), (std::vector<Block>{{32, 0x3FFC0}}));
}

// Blocks come from the top of the first block that fits; freed in any order they coalesce.
TEST(HeapAlloc, FreedBlocksCoalesceInAnyOrder) {
    CardRig rig(CardConfig{.memoryKb = 512});
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    GusDevice& device = rig.device();
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(device.dramAlloc(100, a), SND_OK); // 128 bytes
    ASSERT_EQ(device.dramAlloc(32, b), SND_OK);
    ASSERT_EQ(device.dramAlloc(0x3FF50, c), SND_OK); // too big for the rest of bank 0
    EXPECT_EQ(a, 0x40000u - 128);
    EXPECT_EQ(b, a - 32);
    EXPECT_EQ(c, 0x80000u - 0x3FF60);
    EXPECT_EQ(device.dramFree(100, a), SND_OK);
    EXPECT_EQ(device.dramFree(0x3FF50, c), SND_OK);
    EXPECT_EQ(freeList(rig), (std::vector<Block>{{32, 0x3FF40}, {a, 128}, {0x40020, 0x3FFE0}}));
    EXPECT_EQ(device.dramFree(32, b), SND_OK);
    EXPECT_EQ(freeList(rig), (std::vector<Block>{{32, 0x3FFE0}, {0x40020, 0x3FFE0}}));
}

// A block larger than a bank takes the top of a run of banks, the gaps between them with it;
// given back, the banks come apart at their gaps again.
TEST(HeapAcrossBanks, TakesTheTopOfARunAndGivesItBackBankByBank) {
    CardRig rig;
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    rig.trace().setRecording(false);
    CardHeap& heap = rig.device().heap;
    uint32_t large = 0;
    ASSERT_EQ(heap.allocAcrossBanks(300000, large), SND_OK);
    EXPECT_EQ(large, 0x80000u - 300000);
    EXPECT_EQ(freeList(rig), (std::vector<Block>{{32, large - 32}, fourBanks[2], fourBanks[3]}));
    EXPECT_TRUE(heap.holds(large, 300000, true));
    EXPECT_FALSE(heap.holds(large, 300000, false)); // not as a block within one bank

    // A bank whose top is taken ends no run: the next one starts past it.
    uint32_t small = 0;
    ASSERT_EQ(heap.alloc(1000, small), SND_OK);
    EXPECT_EQ(small, large - 1024);
    uint32_t second = 0;
    ASSERT_EQ(heap.allocAcrossBanks(0x50000, second), SND_OK);
    EXPECT_EQ(second, 0x100000u - 0x50000);
    uint32_t none = 0;
    EXPECT_EQ(heap.allocAcrossBanks(0x50000, none), SND_ERR_NO_DRAM);

    const auto before = freeList(rig);
    EXPECT_EQ(heap.freeAcrossBanks(0x50000, second - 0x100), SND_ERR_DRAM_CORRUPT); // into free
    EXPECT_EQ(freeList(rig), before);
    EXPECT_EQ(heap.freeAcrossBanks(300000, large), SND_OK);
    EXPECT_EQ(heap.freeAcrossBanks(0x50000, second), SND_OK);
    EXPECT_EQ(rig.device().dramFree(1000, small), SND_OK);
    EXPECT_EQ(freeList(rig), fourBanks);
}

// Each 8-bit sample takes length + 8 rounded to 32 bytes; freeSong gives it all back.
TEST(HeapSong, FreeSongRestoresTheFourBankBlocks) {
    CardRig rig;
    rig.trace().setRecording(false);
    ModWriter writer = toneSong();
    ModSampleData big;
    big.data.assign(1024, 0x10);
    writer.sample(2, big);
    ModSampleData empty;
    writer.sample(3, empty);
    Loaded loaded = mustLoad(writer);
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    EXPECT_EQ(rig.device().voiceCount, 14);
    const Sample& tone = loaded.song->samples[0];
    const Sample& second = loaded.song->samples[1];
    EXPECT_EQ(tone.cardAddress, 0x40000u - 64);             // 32 + 8 bytes: two granules
    EXPECT_EQ(second.cardAddress, tone.cardAddress - 1056); // 1032 rounded up
    EXPECT_EQ(loaded.song->samples[2].cardAddress, 0u);     // length 0: not uploaded
    EXPECT_EQ(freeList(rig)[0], (Block{32, 0x3FFE0 - 64 - 1056}));

    EXPECT_EQ(rig.device().freeSong(*loaded.song), SND_OK);
    EXPECT_EQ(freeList(rig), fourBanks);
    for (int i = 0; i < loaded.song->sampleCount; ++i)
        EXPECT_EQ(loaded.song->samples[i].cardAddress, 0u) << i;
}

} // namespace
} // namespace gf1::test

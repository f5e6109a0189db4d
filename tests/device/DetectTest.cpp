// Probing, reset, latch programming and memory sizing against the software card.
#include "CardRig.h"
#include "Songs.h"
#include "TraceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace gf1::test {
namespace {

using Lines = std::vector<std::string>;

// The card-memory bytes written through the DRAM port, with the address latched at the time.
std::vector<std::pair<uint32_t, uint8_t>> dramWrites(const std::vector<PortAccess>& accesses) {
    std::vector<std::pair<uint32_t, uint8_t>> writes;
    int reg = -1;
    uint32_t address = 0;
    for (const PortAccess& a : accesses) {
        if (a.direction != PortDirection::out) continue;
        if (a.port == 0x323) reg = a.value;
        if (a.port == 0x324 && reg == 0x43) address = (address & 0xFF0000) | a.value;
        if (a.port == 0x325 && reg == 0x44) address = (address & 0xFFFF) | uint32_t(a.value) << 16;
        if (a.port == 0x327) writes.emplace_back(address, uint8_t(a.value));
    }
    return writes;
}

TEST(Detect, ProbeDerivesThePortMapAndFindsTheCard) {
    CardRig rig;
    GusDevice& device = rig.device();
    device.basePort = 0x220;
    EXPECT_TRUE(device.probeCard());
    EXPECT_EQ(device.statusPort, 0x226u);
    EXPECT_EQ(device.timerControlPort, 0x228u);
    EXPECT_EQ(device.timerDataPort, 0x229u);
    EXPECT_EQ(device.latchPort, 0x22Bu);
    EXPECT_EQ(device.voiceSelectPort, 0x322u);
    EXPECT_EQ(device.registerSelectPort, 0x323u);
    EXPECT_EQ(device.dataLowPort, 0x324u);
    EXPECT_EQ(device.dataHighPort, 0x325u);
    EXPECT_EQ(device.dramPort, 0x327u);

    // The reset register goes 0 then 1 with two settle delays each, outside any bracket.
    auto accesses = rig.trace().take();
    Lines start = describe(std::vector<PortAccess>(accesses.begin(), accesses.begin() + 32), true);
    EXPECT_EQ(start[0], "out8 0x323 0x4C");
    EXPECT_EQ(start[1], "out8 0x325 0x00");
    EXPECT_EQ(start[16], "out8 0x323 0x4C");
    EXPECT_EQ(start[17], "out8 0x325 0x01");
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(start[size_t(i)], "in8 0x327");
}

TEST(Detect, ProbeLeavesBytesZeroAndOneAsItFoundThem) {
    CardRig rig;
    rig.setCardByte(0, 0x12);
    rig.setCardByte(1, 0x34);
    rig.device().basePort = 0x220;
    ASSERT_TRUE(rig.device().probeCard());
    EXPECT_EQ(rig.cardByte(0), 0x12);
    EXPECT_EQ(rig.cardByte(1), 0x34);
    auto writes = dramWrites(rig.trace().take());
    ASSERT_EQ(writes.size(), 4u); // 0xAA, 0x55, then the two saved bytes
    EXPECT_EQ(writes[0], std::make_pair(0u, uint8_t(0xAA)));
    EXPECT_EQ(writes[1], std::make_pair(1u, uint8_t(0x55)));
    EXPECT_EQ(writes[2], std::make_pair(0u, uint8_t(0x12)));
    EXPECT_EQ(writes[3], std::make_pair(1u, uint8_t(0x34)));
}

TEST(Detect, ProbeAtAnotherPortFindsNothing) {
    CardRig rig;
    rig.setCardByte(0, 0x12);
    rig.device().basePort = 0x240;
    EXPECT_FALSE(rig.device().probeCard());
    EXPECT_EQ(rig.device().dramPort, 0x347u);
    EXPECT_EQ(rig.cardByte(0), 0x12);
}

// Bytes 0, 0xC1, 0x45, 0x41, 0x45 reach the latch port for DMA 1 (code 1) and IRQ 11 (code 5).
TEST(Detect, LatchesFor220Dma1Irq11) {
    CardRig rig;
    GusDevice& device = rig.device();
    device.basePort = 0x220;
    device.dmaChannel = 1;
    device.irqLine = 11;
    device.irqRow = &GusDevice::irqTable[11];
    ASSERT_TRUE(device.probeCard());
    rig.trace().clear();
    ASSERT_EQ(device.mixControl, 0x0B);
    device.programLatches();
    EXPECT_EQ(describe(rig.trace().take(), true),
              (Lines{"out8 0x22F 0x05 cli", "out8 0x220 0x0B cli", "out8 0x22B 0x00 cli",
                     "out8 0x22F 0x00 cli", "out8 0x220 0x0B cli", "out8 0x22B 0xC1 cli",
                     "out8 0x220 0x4B cli", "out8 0x22B 0x45 cli", "out8 0x220 0x0B cli",
                     "out8 0x22B 0x41 cli", "out8 0x220 0x4B cli", "out8 0x22B 0x45 cli",
                     "out8 0x322 0x00 cli", "out8 0x220 0x0B cli", "out8 0x322 0x00 cli"}));
    EXPECT_TRUE(rig.interrupts().enabled());
    EXPECT_EQ(device.mixControl, 0x0B); // 0x0B | 0x09
    device.enableOutput();
    EXPECT_EQ(device.mixControl, 0x09);
}

TEST(Detect, TablesMapLinesAndChannelsToLatchCodes) {
    const uint8_t irqCodes[16] = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};
    for (int line = 0; line < 16; ++line) {
        const IrqRow& row = GusDevice::irqTable[size_t(line)];
        EXPECT_EQ(row.latchCode, irqCodes[line]) << line;
        EXPECT_EQ(row.picMask, uint8_t(~(1 << (line & 7)))) << line;
        EXPECT_EQ(row.eoiCommand, 0x60 + (line & 7)) << line;
        EXPECT_EQ(row.picCommandPort, line < 8 ? 0x20 : 0xA0) << line;
        EXPECT_EQ(row.picDataPort, line < 8 ? 0x21 : 0xA1) << line;
    }
    EXPECT_EQ(GusDevice::dmaTable, (std::array<uint8_t, 8>{0, 1, 0, 2, 0, 3, 4, 5}));
}

class MeasureDram : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MeasureDram, FindsTheFittedMemory) {
    CardRig rig(CardConfig{.memoryKb = GetParam()});
    GusDevice& device = rig.device();
    device.basePort = 0x220;
    ASSERT_TRUE(device.probeCard());
    rig.setCardByte(0, 0x5A);
    rig.trace().clear();
    EXPECT_EQ(device.measureDram(), GetParam() * 1024);
    EXPECT_EQ(rig.cardByte(0), 0x5A);

    // Every 1 KB step below the memory's end is tried with 0xAA, once.
    std::set<uint32_t> tried;
    for (auto [address, value] : dramWrites(rig.trace().take()))
        if (value == 0xAA && address != 0) tried.insert(address);
    const uint32_t fitted = GetParam() * 1024;
    const size_t expected = fitted == 0x100000 ? 1023 : fitted / 0x400;
    EXPECT_EQ(tried.size(), expected);
    EXPECT_EQ(*tried.begin(), 0x400u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MeasureDram, ::testing::Values(256u, 512u, 768u, 1024u));

// A board whose upper addresses wrap onto its memory: the probe that reaches byte 0 again is the
// end, so the size is the fitted one, and open builds the heap of that size and plays.
class WrappingDram : public ::testing::TestWithParam<uint32_t> {};

TEST_P(WrappingDram, MeasuresTheTrueSizeAndOpens) {
    CardRig rig(CardConfig{.memoryKb = GetParam()});
    rig.setMemoryWraps(true);
    rig.setCardByte(GetParam() * 1024, 0x77); // the first alias of byte 0
    ASSERT_EQ(rig.cardByte(0), 0x77);
    GusDevice& device = rig.device();
    device.basePort = 0x220;
    ASSERT_TRUE(device.probeCard());
    EXPECT_EQ(device.measureDram(), GetParam() * 1024);
    EXPECT_EQ(rig.cardByte(0), 0x77);

    ASSERT_EQ(device.open(4, 0), SND_OK);
    uint32_t top = 0, blocks = 0;
    EXPECT_TRUE(device.walkFreeList([&](uint32_t at, uint32_t size, uint32_t) {
        top = at + size;
        ++blocks;
        return true;
    }));
    EXPECT_EQ(blocks, GetParam() == 256 ? 1u : GetParam() / 256);
    EXPECT_LE(top, GetParam() * 1024);
    Loaded song = mustLoad(toneSong());
    ASSERT_EQ(device.prepareSong(*song.song, 0), SND_OK);
    EXPECT_LT(song.song->samples[0].cardAddress, GetParam() * 1024);
    EXPECT_EQ(device.freeSong(*song.song), SND_OK);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WrappingDram, ::testing::Values(256u, 512u, 768u));

// A free list whose last link points back into itself (what memory that doesn't hold its bytes
// can leave): every walk stops, allocation and release report instead of hanging.
TEST(Detect, FreeListInACircleEndsEveryWalk) {
    CardRig rig;
    GusDevice& device = rig.device();
    ASSERT_EQ(device.open(4, 0), SND_OK);
    device.dramPoke32(0xC0020, 32); // the last block's next: back to the first
    EXPECT_FALSE(device.walkFreeList([](uint32_t, uint32_t, uint32_t) { return true; }));
    uint32_t address = 0;
    EXPECT_EQ(device.dramAlloc(0x3FFF0, address), SND_ERR_NO_DRAM);
    EXPECT_EQ(device.dramFree(64, 0xF0000), SND_ERR_DRAM_CORRUPT);
}

TEST(Detect, ResetPutsEveryVoiceAtRestWithInterruptsOff) {
    CardRig rig;
    GusDevice& device = rig.device();
    device.basePort = 0x220;
    device.voiceCount = 14;
    ASSERT_TRUE(device.probeCard());
    rig.trace().clear();
    device.resetCard();
    auto accesses = rig.trace().take();

    std::vector<int> selected;
    for (const PortAccess& a : toPort(accesses, 0x322))
        selected.push_back(a.value);
    std::vector<int> expected;
    for (int v = 0; v < 14; ++v)
        expected.push_back(v);
    EXPECT_EQ(selected, expected);

    auto writes = registerWrites(accesses);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(describe(writes.back()), "v13 r4C=07");
    // Ten settle delays after each of the reset writes 0 and 1.
    Lines lines = describe(accesses);
    auto at = [&](size_t from, const std::string& line) {
        return size_t(std::find(lines.begin() + std::ptrdiff_t(from), lines.end(), line) -
                      lines.begin());
    };
    const size_t hold = at(10, "out8 0x325 0x00"); // after the two DRAM bytes
    ASSERT_EQ(lines[hold - 1], "out8 0x323 0x4C");
    const size_t run = at(hold, "out8 0x325 0x01");
    EXPECT_EQ(run - hold - 2, 70u);
    for (size_t i = hold + 1; i + 1 < run; ++i)
        EXPECT_EQ(lines[i], "in8 0x327") << i;
    EXPECT_EQ(describe(writesOf(writes, 0x0E)), Lines{"v-1 r0E=CD"});
    // After the two DRAM bytes, the whole reset runs in one bracket.
    for (size_t i = 10; i < accesses.size(); ++i)
        EXPECT_FALSE(accesses[i].interruptsEnabled) << i << " " << describe(accesses[i]);
    EXPECT_TRUE(rig.interrupts().enabled());

    // Voice 5's rest state, as the trace shows it.
    std::vector<std::string> voice5;
    for (const RegisterWrite& w : writes)
        if (w.voice == 5 && w.reg < 0x0E) voice5.push_back(describe(w));
    EXPECT_EQ(voice5, (Lines{"v5 r00=03", "v5 r0D=03", "v5 r01=0400", "v5 r02=0000", "v5 r03=0000",
                             "v5 r04=0000", "v5 r05=0000", "v5 r06=3F", "v5 r07=10", "v5 r08=E0",
                             "v5 r09=0000", "v5 r0A=0000", "v5 r0B=0000", "v5 r0C=07"}));
}

} // namespace
} // namespace gf1::test

// GF1 register forms and card-memory access, as port traces and as what the card holds.
#include "CardRig.h"
#include "TraceText.h"

#include <gtest/gtest.h>

namespace gf1::test {
namespace {

using Lines = std::vector<std::string>;

class Registers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rig.device().open(4, 0), SND_OK);
        rig.trace().clear();
    }
    CardRig rig;
};

// A DRAM byte costs four port writes and one read, all inside one interrupt-off bracket.
TEST_F(Registers, DramPeekAddressesTheByteWithInterruptsOff) {
    ASSERT_TRUE(rig.interrupts().enabled());
    rig.device().dramPeek(0x40020);
    EXPECT_EQ(describe(rig.trace().take(), true),
              (Lines{"out8 0x323 0x43 cli", "out16 0x324 0x0020 cli", "out8 0x323 0x44 cli",
                     "out8 0x325 0x04 cli", "in8 0x327 cli"}));
    EXPECT_TRUE(rig.interrupts().enabled());

    // Called with interrupts already off, it leaves them off.
    uint32_t saved = rig.interrupts().saveAndDisable();
    rig.device().dramPeek(0x40020);
    EXPECT_FALSE(rig.interrupts().enabled());
    rig.interrupts().restore(saved);
    EXPECT_TRUE(rig.interrupts().enabled());
}

TEST_F(Registers, DramPokeAndPeekReachTheCardsMemory) {
    rig.device().dramPoke(0x12345, 0x1A7); // only the low byte is written
    EXPECT_EQ(rig.cardByte(0x12345), 0xA7);
    rig.setCardByte(0x54321, 0x5C);
    EXPECT_EQ(rig.device().dramPeek(0x54321), 0x5C);
    // Bits above 23 don't reach the card.
    EXPECT_EQ(rig.device().dramPeek(0xFF054321), 0x5C);
    rig.device().dramPoke(0x7F012345, 0x33);
    EXPECT_EQ(rig.cardByte(0x12345), 0x33);
}

TEST_F(Registers, ThirtyTwoBitValuesAreLittleEndian) {
    const uint32_t a = 0x20000;
    rig.device().dramPoke32(a, 0x3FFE0);
    EXPECT_EQ(rig.cardByte(a), 0xE0);
    EXPECT_EQ(rig.cardByte(a + 1), 0xFF);
    EXPECT_EQ(rig.cardByte(a + 2), 0x03);
    EXPECT_EQ(rig.cardByte(a + 3), 0x00);
    EXPECT_EQ(rig.device().dramPeek32(a), 0x3FFE0u);
    // Ascending byte order: the byte at a is written first.
    auto writes = toPort(writesOnly(rig.trace().take()), 0x327);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].value, 0xE0);
    EXPECT_EQ(writes[3].value, 0x00);
}

TEST_F(Registers, SettleDelayIsSevenReadsOfTheDramPort) {
    rig.device().gf1Delay();
    EXPECT_EQ(describe(rig.trace().take()), Lines(7, "in8 0x327"));
}

TEST_F(Registers, RegisterFormsUseTheDataPortOfTheirWidth) {
    uint32_t saved = rig.interrupts().saveAndDisable();
    rig.device().selectVoice(3);
    rig.device().gf1Write8(0x0C, 9);
    rig.device().gf1Write16(0x01, 0x1234);
    rig.device().gf1Read8(0x8C);
    rig.device().gf1Read16(0x89);
    rig.interrupts().restore(saved);
    EXPECT_EQ(describe(rig.trace().take()),
              (Lines{"out8 0x322 0x03", "out8 0x323 0x0C", "out8 0x325 0x09", "out8 0x323 0x01",
                     "out16 0x324 0x1234", "out8 0x323 0x8C", "in8 0x325", "out8 0x323 0x89",
                     "in16 0x324"}));
}

// The mix-control register can't be read back: every write is the shadow, bit 1 switching.
TEST_F(Registers, OutputSwitchWritesTheShadow) {
    GusDevice& device = rig.device();
    device.mixControl = 0x0B;
    device.disableOutput();
    device.enableOutput();
    device.disableOutput();
    EXPECT_EQ(describe(rig.trace().take()),
              (Lines{"out8 0x220 0x0B", "out8 0x220 0x09", "out8 0x220 0x0B"}));
}

} // namespace
} // namespace gf1::test

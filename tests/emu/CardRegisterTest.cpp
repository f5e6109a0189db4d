// The card's registers, positions, reports and memory, driven through the ports as a driver
// would, against the card's documented behaviour.
#include "CardPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace gf1::test {
namespace {

class CardRegisterTest : public ::testing::Test {
protected:
    Machine machine;
    CardPorts card{machine};
    void SetUp() override { card.startChip(); }
};

// Check 1: the active-voice count sets the frame rate, and a frame lasts 125 N base ticks.
TEST_F(CardRegisterTest, ActiveVoicesSetTheFrameRate) {
    struct Case {
        uint8_t value;
        double rateHz;
    };
    for (Case c : {Case{0xCD, 44100.0}, Case{0xDB, 22050.0}, Case{0xDF, 19293.75},
                   Case{0xCF, 38587.5}, Case{0xD3, 30870.0}}) {
        card.write8(0x0E, c.value);
        EXPECT_DOUBLE_EQ(machine.frameRateHz(), c.rateHz) << std::hex << int(c.value);
    }
    card.write8(0x0E, 0xCD);
    uint64_t before = machine.ticks();
    card.render(44100);
    EXPECT_EQ(machine.ticks() - before, 77'175'000u); // one second of the base clock
    card.write8(0x0E, 0xDF);
    EXPECT_EQ(machine.wholeFrameRateHz(), 19293u);
}

// Check 2: FC / 1024 samples per frame; bit 0 ignored; the pitch follows the frame rate.
TEST_F(CardRegisterTest, FrequencyControlAdvancesThePosition) {
    struct Case {
        uint16_t frequency;
        double samplesAfter100;
    };
    for (Case c : {Case{0x0400, 100.0}, Case{0x0200, 50.0}, Case{0x0401, 100.0},
                   Case{0x0146, 31.8359375}, Case{0x4000, 1600.0}}) {
        card.playVoice(0, 0, 50000, 0, c.frequency, 0x00);
        card.render(100);
        EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), c.samplesAfter100)
            << std::hex << c.frequency;
    }
    // Same FC, twice the voices: half the samples in the same real time.
    card.playVoice(0, 0, 100000, 0, 0x0400, 0x00);
    card.render(44100);
    double at14 = accumulatorToSamples(card.position());
    card.write8(0x0E, 0xDB);
    card.playVoice(0, 0, 100000, 0, 0x0400, 0x00);
    card.render(22050);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), at14 / 2);
}

// Check 3: voices beyond N are frozen.
TEST_F(CardRegisterTest, VoicesBeyondTheActiveCountDoNotMove) {
    card.playVoice(20, 0, 1000, 5, 0x0400, 0x00);
    card.render(100);
    card.selectVoice(20);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 5.0);
    card.write8(0x0E, 0xD4); // 21 voices
    card.render(100);
    card.selectVoice(20);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 105.0);
}

// Checks 4 to 6: the end test, loops, bidirectional loops and wrapping backwards.
TEST_F(CardRegisterTest, LoopEndsLandOnTheFramesOfTheHardwareNotes) {
    card.playVoice(0, 0, 100, 0, 0x0400, 0x28); // loop, wave IRQ
    card.render(100);
    EXPECT_EQ(card.read8(0x80) & 0x80, 0);
    card.render(1);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 1.0);
    EXPECT_EQ(card.read8(0x80) & 0x80, 0x80);

    card.playVoice(0, 0, 100, 0, 0x0400, 0x00); // no loop
    card.render(100);
    EXPECT_EQ(card.read8(0x80) & 0x01, 0);
    card.render(1);
    EXPECT_EQ(card.read8(0x80) & 0x01, 0x01);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 100.0);
    card.render(50);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 100.0);

    card.playVoice(0, 10, 100, 10, 0x0400, 0x18); // loop + bidirectional
    card.render(91);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 99.0);
    EXPECT_EQ(card.read8(0x80) & 0x40, 0x40);
    card.render(90);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 11.0);
    EXPECT_EQ(card.read8(0x80) & 0x40, 0);

    card.playVoice(0, 0, 100, 40, 0x4000, 0x40); // backward, 16 samples a frame
    for (double expected : {24.0, 8.0, 1048576.0 - 8.0, 1048576.0 - 24.0}) {
        card.render(1);
        EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), expected);
    }
}

TEST_F(CardRegisterTest, RolloverRaisesTheIrqAndKeepsMoving) {
    card.playVoice(0, 0, 100, 99, 0x0400, 0x20);
    card.write8(0x0D, 0x07); // ramp halted, rollover
    card.render(2);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 101.0);
    EXPECT_EQ(card.read8(0x80) & 0x81, 0x80); // pending, not stopped
}

// Check 7 (and 15's report): the 0x8F report queue, lowest voice first.
TEST_F(CardRegisterTest, IrqSourceReportsWaveAndRampPerVoice) {
    struct Case {
        bool wave;
        bool ramp;
        uint8_t report;
    };
    for (Case c : {Case{true, false, 0x63}, Case{false, true, 0xA3}, Case{true, true, 0x23}}) {
        card.playVoice(3, 0, 10, 0, 0x0400, c.wave ? 0x20 : 0x00);
        card.write8(0x07, 0x00);
        card.write8(0x08, 0x10);
        card.write8(0x06, 0x3F);
        card.write16(0x09, 0x0000);
        card.write8(0x0D, c.ramp ? 0x20 : 0x03);
        card.render(30);
        EXPECT_EQ(card.read8(0x8F), c.report);
        EXPECT_EQ(card.read8(0x8F), 0xE3);
        card.selectVoice(3);
        EXPECT_EQ(card.read8(0x80) & 0x80, 0);
        EXPECT_EQ(card.read8(0x8D) & 0x80, 0);
        EXPECT_EQ(card.in(0x006) & 0x60, 0);
    }
    // Several voices: lowest number first, each report consumed once.
    for (uint8_t v : {uint8_t(9), uint8_t(2), uint8_t(5)})
        card.playVoice(v, 0, 4, 0, 0x0400, 0x20);
    card.render(10);
    EXPECT_EQ(card.in(0x006) & 0x60, 0x20);
    EXPECT_EQ(card.read8(0x8F), 0x62);
    EXPECT_EQ(card.read8(0x8F), 0x65);
    EXPECT_EQ(card.in(0x006) & 0x60, 0x20);
    EXPECT_EQ(card.read8(0x8F), 0x69);
    EXPECT_EQ(card.read8(0x8F), 0xE9);
    EXPECT_EQ(card.in(0x006) & 0x60, 0);
}

// A halted voice with its IRQ enabled and its position beyond the end raises it again after
// each report is consumed.
TEST_F(CardRegisterTest, HaltedVoiceBeyondItsEndRaisesAgain) {
    card.playVoice(4, 0, 10, 20, 0x0400, 0x23);
    card.render(1);
    EXPECT_EQ(card.read8(0x8F), 0x64);
    EXPECT_EQ(card.read8(0x8F), 0xE4);
    card.render(1);
    EXPECT_EQ(card.read8(0x8F), 0x64);
}

// The write rule of bit 7: only 1s in bits 7 and 5 keep a pending IRQ, and nothing sets one.
TEST_F(CardRegisterTest, WritingVoiceControlKeepsPendingOnlyWithBits7And5) {
    struct Case {
        uint8_t written;
        uint8_t pendingAfter;
    };
    for (Case c : {Case{0xA3, 0x80}, Case{0x83, 0x00}, Case{0x23, 0x00}, Case{0x03, 0x00}}) {
        card.playVoice(1, 0, 2, 0, 0x0400, 0x20);
        card.render(5);
        ASSERT_EQ(card.read8(0x80) & 0x80, 0x80);
        card.write8(0x00, c.written);
        EXPECT_EQ(card.read8(0x80) & 0x80, c.pendingAfter) << std::hex << int(c.written);
        card.write8(0x00, 0x03);
        card.read8(0x8F);
    }
    card.selectVoice(2);
    card.write8(0x00, 0xA3); // not pending before: a write does not set it
    EXPECT_EQ(card.read8(0x80) & 0x80, 0);
}

// The register forms: 8- and 16-bit access through 3X4/3X5, read forms at number | 0x80.
TEST_F(CardRegisterTest, RegisterAccessForms) {
    card.selectVoice(6);
    // 16-bit register through 3X4 then 3X5: executed by the 3X5 write.
    card.out(0x103, 0x01);
    card.out(0x104, 0x34);
    EXPECT_EQ(card.read16(0x81), 0x0400) << "3X4 alone only latches";
    card.out(0x103, 0x01);
    card.out(0x104, 0x34);
    card.out(0x105, 0x12);
    EXPECT_EQ(card.read16(0x81), 0x1234);
    card.out(0x103, 0x81);
    EXPECT_EQ(card.in(0x104), 0x34);
    EXPECT_EQ(card.in(0x105), 0x12);
    // An 8-bit voice register takes a 16-bit write's high byte.
    card.write16(0x0C, 0x0900);
    EXPECT_EQ(card.read8(0x8C), 0x09);
    // An 8-bit global register ignores a 16-bit write and reads the same byte at 3X4 and 3X5.
    card.write8(0x46, 0x11);
    card.write8(0x41, 0x05);
    card.write16(0x41, 0x0700);
    EXPECT_EQ(card.read8(0x41), 0x05);
    card.out(0x103, 0x41);
    EXPECT_EQ(card.in(0x104), 0x05);
    // Start and end keep four fraction bits; position keeps nine.
    card.write16(0x03, 0xFFFF);
    EXPECT_EQ(card.read16(0x83), 0xFFE0);
    card.write16(0x0B, 0xFFFF);
    EXPECT_EQ(card.read16(0x8B), 0xFFFF);
    card.write16(0x0A, 0xFFFF);
    EXPECT_EQ(card.read16(0x8A), 0x1FFF);
    // Volume reads with bits 3..0 clear; selects read back.
    card.write16(0x09, 0xABCF);
    EXPECT_EQ(card.read16(0x89), 0xABC0);
    EXPECT_EQ(card.in(0x102), 6);
    card.out(0x103, 0x47);
    EXPECT_EQ(card.in(0x103), 0x47);
    // Registers without a read form give the last byte on the bus.
    card.write8(0x07, 0x5A);
    EXPECT_EQ(card.read8(0x07), 0x5A);
    card.write8(0x46, 0x3C);
    EXPECT_EQ(card.read8(0x46), 0x3C);
}

// Check 18: the reset register's rules and 0x8E.
TEST_F(CardRegisterTest, ResetRegisterRules) {
    card.write8(0x4C, 0x00);
    card.write8(0x4C, 0x07);
    EXPECT_EQ(card.read8(0x4C), 0x01);
    card.write8(0x4C, 0x07);
    EXPECT_EQ(card.read8(0x4C), 0x07);
    card.write8(0x0E, 0xCD);
    EXPECT_EQ(card.read8(0x8E), 0xED);
    // Reset clears the pending flags and enables but not the voice registers.
    card.playVoice(2, 0, 3, 0, 0x0800, 0x20);
    card.write8(0x45, 0x04);
    card.render(5);
    ASSERT_EQ(card.in(0x006) & 0x20, 0x20);
    card.write8(0x4C, 0x00);
    EXPECT_EQ(card.in(0x006), 0);
    EXPECT_EQ(card.read8(0x45), 0);
    card.selectVoice(2);
    EXPECT_EQ(card.read8(0x80) & 0x80, 0);
    EXPECT_EQ(card.read16(0x81), 0x0800);
}

// A chip held in reset runs no voice, and its DAC is off.
TEST_F(CardRegisterTest, ChipInResetIsSilentAndStill) {
    card.poke(0, 0x40);
    card.playVoice(0, 0, 100, 0, 0x0400, 0x08);
    card.write8(0x4C, 0x00);
    for (int16_t s : card.render(50))
        ASSERT_EQ(s, 0);
    card.selectVoice(0);
    EXPECT_DOUBLE_EQ(accumulatorToSamples(card.position()), 0.0);
}

// Check 19: the latch counts only as the next write after mix control.
TEST_F(CardRegisterTest, LatchWriteNeedsToFollowMixControl) {
    Machine fresh;
    CardPorts board(fresh);
    board.out(0x000, 0x48);
    board.out(0x00B, 0x05);
    EXPECT_EQ(fresh.card().irqLatch(), 0x05);
    board.out(0x000, 0x48);
    board.out(0x00F, 0x00);
    board.out(0x00B, 0x03);
    EXPECT_EQ(fresh.card().irqLatch(), 0x05) << "another write came in between";
    board.out(0x00B, 0x03);
    EXPECT_EQ(fresh.card().irqLatch(), 0x05);
    board.out(0x000, 0x08);
    board.out(0x00B, 0x41);
    EXPECT_EQ(fresh.card().dmaLatch(), 0x41);
    EXPECT_EQ(fresh.card().irqLatch(), 0x05);
    EXPECT_EQ(board.in(0x000), 0xFF);
    EXPECT_EQ(board.in(0x00B), 0xFF);
}

// Check 20: DRAM above the fitted banks, and the driver's 1 KB-step size probe.
TEST(CardMemoryTest, FittedMemoryAndSizeProbe) {
    for (uint32_t kb : {256u, 512u, 768u, 1024u}) {
        Machine machine(CardConfig{.memoryKb = kb});
        CardPorts card(machine);
        card.startChip();
        card.poke(0, 0x11);
        uint32_t above = kb * 1024;
        if (above < 0x100000) {
            card.poke(above, 0xAA);
            EXPECT_EQ(card.peek(above), 0xFF) << kb;
            EXPECT_EQ(card.peek(0), 0x11) << kb;
            card.poke(above + 5, 0xAA);
            EXPECT_EQ(card.peek(5), 0x00) << "no mirroring into a fitted bank";
        }
        // Write 0xAA every 1 KB until byte 0 changes or the byte does not hold.
        card.poke(0, 0x00);
        uint32_t blocks = 1;
        for (uint32_t address = 0x400; address < 0x100000; address += 0x400, ++blocks) {
            if (card.peek(0) != 0) break;
            card.poke(address, 0xAA);
            if (card.peek(address) != 0xAA) break;
        }
        EXPECT_EQ(blocks * 1024, kb * 1024);
    }
}

// The pages the probe left as zeros go back to the host; every byte still reads as it did.
TEST(CardMemoryTest, ZeroPagesGoBackAndReadTheSame) {
    for (uint32_t kb : {512u, 1024u}) {
        CardMemory memory(kb * 1024);
        memory.prefault(); // as the player does before the driver opens the card
        for (uint32_t address = 0; address < kb * 1024; address += 0x400) { // the size probe
            memory.write(address, 0xAA);
            memory.write(address, 0x00);
        }
        // Data at both ends of a page, at byte 0 (and so the guard byte) and in the last page.
        const uint32_t kept[] = {0, 0x2FFF, 0x3000, 0x7FFFF, kb * 1024 - 1};
        for (uint32_t address : kept)
            memory.write(address, uint8_t(address | 1));
        std::vector<uint8_t> before(memory.data(), memory.data() + CardMemory::ADDRESS_SPACE + 1);

        memory.releaseZeroPages();
#if !defined(__EMSCRIPTEN__) // WebAssembly's memory has no page residency to ask about
        // Residency first: reading a given-back page maps the host's zero page in again.
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t pages = (CardMemory::ADDRESS_SPACE + page) / page;
        std::vector<unsigned char> resident((pages));
        ASSERT_EQ(::mincore(const_cast<uint8_t*>(memory.data()), pages * page, resident.data()), 0);
        const size_t held = size_t(std::count_if(resident.begin(), resident.end(),
                                                 [](unsigned char p) { return (p & 1) != 0; }));
        // Held: the pages with data, the guard byte's (a copy of byte 0) and, above a smaller
        // board, the 0xFF the bus reads there.
        std::set<size_t> needed = {CardMemory::ADDRESS_SPACE / page};
        for (uint32_t address : kept)
            needed.insert(address / page);
        for (size_t address = kb * 1024; address < CardMemory::ADDRESS_SPACE; address += page)
            needed.insert(address / page);
        EXPECT_EQ(held, needed.size()) << kb;
#endif
        EXPECT_TRUE(std::equal(before.begin(), before.end(), memory.data())) << kb;
        memory.write(0x10000, 0x5A); // a given-back page takes a write as before
        EXPECT_EQ(memory.read(0x10000), 0x5A);
    }
}

// Check 21: 3X7 does not auto-increment; addresses are 20 bits.
TEST_F(CardRegisterTest, DramPortDoesNotAutoIncrement) {
    card.poke(0x40020, 0x12);
    card.poke(0x40021, 0x34);
    card.write16(0x43, 0x0020);
    card.write8(0x44, 0x04);
    EXPECT_EQ(card.in(0x107), 0x12);
    EXPECT_EQ(card.in(0x107), 0x12);
    card.write8(0x44, 0xF4); // bits above 19 are not wired
    EXPECT_EQ(card.in(0x107), 0x12);
}

// Other ports read 0xFF and ignore writes; a second machine is independent of the first.
TEST(MachinePortsTest, UnclaimedPortsAndSeparateMachines) {
    Machine a;
    Machine b(CardConfig{.basePort = 0x240});
    EXPECT_EQ(a.in8(0x330), 0xFF);
    EXPECT_EQ(a.in16(0x1F0), 0xFFFF);
    a.out8(0x330, 0x12);
    CardPorts cardA(a);
    CardPorts cardB(b);
    cardA.selectVoice(7);
    cardB.selectVoice(9);
    EXPECT_EQ(cardA.in(0x102), 7);
    EXPECT_EQ(cardB.in(0x102), 9);
    EXPECT_EQ(a.in8(0x342), 0xFF) << "machine a has no card at 0x240";
    EXPECT_EQ(b.ultrasnd(), "240,1,1,11,11");
}

} // namespace
} // namespace gf1::test

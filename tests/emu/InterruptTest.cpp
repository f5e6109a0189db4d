// The 8259 pair, interrupt delivery with the interrupt flag, the card's interrupt line and its
// timers: a wave end with the master IRQ off, timer periods, and a line held until acknowledged.
#include "CardPorts.h"

#include <gtest/gtest.h>

#include <functional>

namespace gf1::test {
namespace {

// --- The controllers on their own ---------------------------------------------------------

TEST(InterruptControllersTest, MaskEdgeAndEndOfInterrupt) {
    InterruptControllers pics;
    pics.write(0x21, 0xFF);
    pics.setInput(5, true);
    EXPECT_FALSE(pics.pending()) << "masked";
    pics.write(0x21, 0xDF);
    ASSERT_TRUE(pics.pending()) << "the latched request shows once unmasked";
    EXPECT_EQ(pics.acknowledge(), 0x0D);
    EXPECT_FALSE(pics.pending());
    pics.write(0x20, 0x65); // specific EOI
    EXPECT_FALSE(pics.pending()) << "a line held high is not a new edge";
    pics.setInput(5, false);
    pics.setInput(5, true);
    EXPECT_EQ(pics.acknowledge(), 0x0D);
}

TEST(InterruptControllersTest, InServiceLevelsBlockEqualAndLower) {
    InterruptControllers pics;
    pics.write(0x21, 0x00);
    pics.setInput(5, true);
    ASSERT_EQ(pics.acknowledge(), 0x0D);
    pics.setInput(7, true);
    EXPECT_FALSE(pics.pending()) << "level 7 is below 5 in service";
    pics.setInput(5, false);
    pics.setInput(5, true);
    EXPECT_FALSE(pics.pending()) << "an equal level is blocked";
    pics.setInput(3, true);
    EXPECT_EQ(pics.acknowledge(), 0x0B) << "a higher level goes ahead";
    pics.write(0x0B + 0x15, 0); // not a controller port: ignored
    pics.write(0x20, 0x0B);     // OCW3: read in-service
    EXPECT_EQ(pics.read(0x20), 0x28);
    pics.write(0x20, 0x20); // non-specific EOI clears the highest level: 3
    EXPECT_EQ(pics.read(0x20), 0x20);
    EXPECT_FALSE(pics.pending());
    pics.write(0x20, 0x20);
    EXPECT_EQ(pics.acknowledge(), 0x0D) << "5 again, then 7";
    pics.write(0x20, 0x20);
    EXPECT_EQ(pics.acknowledge(), 0x0F);
    pics.write(0x20, 0x0A); // OCW3: read requests
    EXPECT_EQ(pics.read(0x20), 0x00);
}

TEST(InterruptControllersTest, SlaveLinesGoThroughMasterLineTwo) {
    struct Case {
        int irq;
        uint8_t vector;
    };
    for (Case c : {Case{2, 0x0A}, Case{3, 0x0B}, Case{7, 0x0F}, Case{11, 0x73}, Case{12, 0x74},
                   Case{15, 0x77}}) {
        InterruptControllers pics;
        pics.write(0x21, 0x00);
        pics.write(0xA1, 0x00);
        pics.setInput(c.irq, true);
        EXPECT_EQ(pics.acknowledge(), c.vector) << c.irq;
    }
    InterruptControllers pics;
    pics.write(0xA1, 0xF7);
    pics.write(0x21, 0xFF);
    pics.setInput(11, true);
    EXPECT_FALSE(pics.pending()) << "cascade line masked";
    pics.write(0x21, 0xF9); // lines 1 and 2 open
    pics.setInput(1, true);
    ASSERT_EQ(pics.acknowledge(), 0x09);
    EXPECT_FALSE(pics.pending()) << "master level 1 in service is above the cascade";
    pics.write(0x20, 0x61);
    ASSERT_EQ(pics.acknowledge(), 0x73);
    EXPECT_EQ(pics.master().inService(), 0x04);
    EXPECT_EQ(pics.slave().inService(), 0x08);
    pics.setInput(11, false);
    pics.setInput(11, true);
    pics.write(0xA0, 0x63);
    EXPECT_FALSE(pics.pending()) << "the master's level 2 is still in service";
    pics.write(0x20, 0x20);
    EXPECT_EQ(pics.acknowledge(), 0x73);
}

// --- Delivery on the machine --------------------------------------------------------------

// Routines are plain functions, so the fixture reaches them through one pointer.
class MachineInterruptTest : public ::testing::Test {
protected:
    static inline MachineInterruptTest* self = nullptr;
    Machine machine;
    CardPorts card{machine};
    std::vector<uint64_t> frames;    // frame of each delivery
    std::vector<bool> flagInHandler; // the interrupt flag as the handler saw it
    std::function<void()> body;      // what the handler does besides recording

    static void interruptEntry() {
        self->frames.push_back(self->machine.frame());
        self->flagInHandler.push_back(self->machine.interruptsEnabled());
        if (self->body) self->body();
    }

    void SetUp() override {
        self = this;
        card.startChip();
        card.programIrqLatch(0x05); // IRQ 11
        machine.setVector(0x73, {&interruptEntry, 0x28});
        machine.out8(0xA1, 0xF7);
        machine.out8(0x21, 0xFB);
    }
    void TearDown() override { self = nullptr; }

    // The usual service: EOI to both controllers, then acknowledge the timers and the reports.
    void serviceEverything() {
        machine.out8(0xA0, 0x63);
        machine.out8(0x20, 0x20);
        while (uint8_t status = card.in(0x006)) {
            if (status & 0x0C) {
                uint8_t enables = card.read8(0x45);
                card.write8(0x45, 0x00);
                card.write8(0x45, enables);
            }
            if (status & 0x60) card.read8(0x8F);
        }
    }
    void startTimer1(uint8_t reload) {
        card.write8(0x46, reload);
        card.write8(0x45, 0x04);
        card.timerCommand(0x01);
    }
};

TEST_F(MachineInterruptTest, HandlerRunsWithTheFlagClearedAndRestored) {
    body = [this] { serviceEverything(); };
    startTimer1(0x00);
    card.render(2000);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(flagInHandler[0]);
    EXPECT_TRUE(machine.interruptsEnabled());
    EXPECT_EQ(machine.getVector(0x73).selector, 0x28);
}

TEST_F(MachineInterruptTest, NoDeliveryWhileTheFlagIsClearThenAtOnce) {
    body = [this] { serviceEverything(); };
    startTimer1(0xFF);
    uint32_t saved = machine.saveAndDisableInterrupts();
    EXPECT_FALSE(machine.interruptsEnabled());
    uint32_t nested = machine.saveAndDisableInterrupts();
    machine.restoreInterrupts(nested); // a nested bracket gives nothing back
    EXPECT_FALSE(machine.interruptsEnabled());
    card.render(100);
    EXPECT_TRUE(frames.empty());
    machine.restoreInterrupts(saved);
    ASSERT_EQ(frames.size(), 1u) << "delivered inside the restore";
    EXPECT_EQ(frames[0], 100u);
}

TEST_F(MachineInterruptTest, MaskedLineWaitsForItsUnmask) {
    body = [this] { serviceEverything(); };
    machine.out8(0xA1, 0xFF);
    startTimer1(0xFF);
    card.render(50);
    EXPECT_TRUE(frames.empty());
    machine.out8(0xA1, 0xF7); // the write that unmasks delivers
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], 50u);
    machine.out8(0x21, 0xFF); // the cascade line masked: nothing from the slave
    card.render(50);
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(MachineInterruptTest, WithoutEndOfInterruptTheLevelStaysBlocked) {
    body = [this] {
        card.write8(0x45, 0x00); // acknowledge the card only
        card.write8(0x45, 0x04);
    };
    startTimer1(0xFF);
    card.render(200);
    EXPECT_EQ(frames.size(), 1u);
    machine.out8(0xA0, 0x63);
    machine.out8(0x20, 0x20);
    card.render(10);
    EXPECT_EQ(frames.size(), 2u);
}

TEST_F(MachineInterruptTest, AnUnhookedVectorGetsTheDefaultEndOfInterrupt) {
    machine.setVector(0x73, {});
    startTimer1(0xFF);
    card.render(20);
    EXPECT_EQ(machine.interruptsDelivered(), 1u);
    EXPECT_EQ(machine.interruptControllers().slave().inService(), 0);
    EXPECT_EQ(machine.interruptControllers().master().inService(), 0);
}

// The latch code chooses the line; mix-control bit 3 gates it.
TEST_F(MachineInterruptTest, LatchCodesRouteTheLine) {
    struct Case {
        uint8_t code;
        int irq;
        uint8_t vector;
    };
    for (Case c : {Case{1, 2, 0x0A}, Case{2, 5, 0x0D}, Case{3, 3, 0x0B}, Case{4, 7, 0x0F},
                   Case{5, 11, 0x73}, Case{6, 12, 0x74}, Case{7, 15, 0x77}}) {
        Machine m;
        CardPorts c2(m);
        c2.startChip();
        c2.programIrqLatch(c.code);
        EXPECT_EQ(m.card().irqNumber(), c.irq);
        m.setVector(c.vector, {[] {}, 0}); // sends no EOI: the level stays in service
        m.out8(0x21, 0x00);
        m.out8(0xA1, 0x00);
        c2.write8(0x46, 0xFF);
        c2.write8(0x45, 0x04);
        c2.timerCommand(0x01);
        c2.render(10);
        EXPECT_EQ(m.interruptsDelivered(), 1u) << c.code;
        m.out8(0x20, 0x0B);
        m.out8(0xA0, 0x0B);
        uint8_t inService = c.irq < 8 ? m.in8(0x20) : m.in8(0xA0);
        EXPECT_EQ(inService, 1u << (c.irq & 7)) << c.code;
    }
    card.out(0x000, 0x00); // latches disabled: no line
    EXPECT_EQ(machine.card().irqNumber(), 0);
}

// Check 16: timer periods, acknowledged each time.
TEST_F(MachineInterruptTest, TimerPeriods) {
    body = [this] { serviceEverything(); };
    struct Case {
        uint8_t reg;
        uint8_t reload;
        uint8_t enable;
        uint8_t start;
        double periodUs;
    };
    for (Case c : {Case{0x46, 0x00, 0x04, 0x01, 20480}, Case{0x46, 0xFF, 0x04, 0x01, 80},
                   Case{0x46, 0x06, 0x04, 0x01, 20000}, Case{0x47, 0x83, 0x08, 0x02, 40000}}) {
        frames.clear();
        card.write8(0x4C, 0x00); // reset stops the timers
        card.write8(0x4C, 0x01);
        card.write8(0x4C, 0x07);
        card.write8(c.reg, c.reload);
        card.write8(0x45, c.enable);
        uint64_t started = machine.frame();
        card.timerCommand(c.start);
        double periodFrames = c.periodUs * 44100.0 / 1e6;
        card.render(size_t(periodFrames * 20.5));
        ASSERT_GE(frames.size(), 20u) << int(c.reload);
        frames.resize(20);
        double stepFrames = (c.reg == 0x46 ? 80 : 320) * 44100.0 / 1e6;
        EXPECT_NEAR(double(frames[0] - started), periodFrames, stepFrames + 1) << int(c.reload);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_NEAR(double(frames[i] - frames[i - 1]), periodFrames, 1.0) << int(c.reload);
        EXPECT_NEAR(double(frames.back() - frames.front()), 19 * periodFrames, 1.0);
    }
}

// The timer status byte at B+8 and its expired flags.
TEST_F(MachineInterruptTest, TimerStatusAndExpiredFlags) {
    machine.setVector(0x73, {});
    card.write8(0x46, 0xFF);
    card.write8(0x47, 0xFF);
    card.write8(0x45, 0x04);
    card.timerCommand(0x03);
    card.render(20);
    EXPECT_EQ(card.in(0x008), 0xE4) << "both expired, timer 1 IRQ";
    EXPECT_EQ(card.in(0x006), 0x04);
    card.timerCommand(0x80);
    EXPECT_EQ(card.in(0x008), 0x04);
    card.timerCommand(0x43); // timer 1 masked
    card.render(20);
    EXPECT_EQ(card.in(0x008), 0xA4);
    EXPECT_EQ(card.in(0x009), 0x43);
}

// Check 17: not acknowledged, nothing more reaches the 8259 until every source is clear.
TEST_F(MachineInterruptTest, UnacknowledgedSourcesHoldTheLineHigh) {
    body = [this] {
        machine.out8(0xA0, 0x63);
        machine.out8(0x20, 0x20);
    };
    startTimer1(0xFF);
    card.playVoice(2, 0, 10, 0, 0x0400, 0x28);
    card.render(500);
    EXPECT_EQ(frames.size(), 1u);
    card.write8(0x45, 0x00); // timer acknowledged, the voice still waiting
    card.write8(0x45, 0x04);
    card.render(50);
    EXPECT_EQ(frames.size(), 1u);
    card.selectVoice(2);
    card.write8(0x00, 0x03);
    card.read8(0x8F); // now the voice too: the line falls
    card.write8(0x45, 0x00);
    card.write8(0x45, 0x04);
    card.render(5);
    EXPECT_EQ(frames.size(), 2u);
}

// Check 8: master IRQ off: the voice's bit 7 is set but no report and no interrupt; the
// timers still interrupt.
TEST_F(MachineInterruptTest, MasterIrqEnableGatesOnlyVoiceIrqs) {
    body = [this] { serviceEverything(); };
    card.write8(0x4C, 0x03);
    card.playVoice(1, 0, 10, 0, 0x0400, 0x20);
    card.render(20);
    EXPECT_EQ(card.read8(0x80) & 0x80, 0x80);
    EXPECT_EQ(card.in(0x006) & 0x20, 0);
    EXPECT_TRUE(frames.empty());
    startTimer1(0xFF);
    card.render(5);
    EXPECT_FALSE(frames.empty());
}

// A voice interrupt lands on the frame of its end, and the handler's writes take effect from
// the next frame.
TEST_F(MachineInterruptTest, VoiceInterruptLandsOnItsFrame) {
    body = [this] {
        serviceEverything();
        card.selectVoice(0);
        card.write8(0x00, 0x03);
    };
    card.playVoice(0, 0, 300, 0, 0x0400, 0x20);
    card.render(1000);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], 301u);
}

// A reset cancels a pending timer overflow.
TEST_F(MachineInterruptTest, ResetCancelsTimers) {
    body = [this] { serviceEverything(); };
    startTimer1(0x80);
    card.render(200);
    card.write8(0x4C, 0x00);
    card.write8(0x4C, 0x01);
    card.write8(0x4C, 0x07);
    card.write8(0x45, 0x04);
    card.render(5000);
    EXPECT_TRUE(frames.empty());
}

} // namespace
} // namespace gf1::test

// Live running: an audio thread renders and takes the card's interrupts while the foreground
// uses the ports from its own thread. The interrupt flag must keep the handler out of a
// foreground bracket for real, and nothing may deadlock. Run under ThreadSanitizer too.
#include "CardPorts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace gf1::test {
namespace {

struct LiveRig {
    static inline LiveRig* self = nullptr;
    Machine machine;
    CardPorts card{machine};
    std::atomic<bool> inBracket{false};
    std::atomic<int> handlerInsideBracket{0};
    std::atomic<int> handlerRuns{0};
    std::atomic<bool> stop{false};
    std::thread audio;

    static void interruptEntry() {
        LiveRig& rig = *self;
        if (rig.inBracket.load()) ++rig.handlerInsideBracket;
        ++rig.handlerRuns;
        rig.machine.out8(0xA0, 0x63);
        rig.machine.out8(0x20, 0x20);
        while (uint8_t status = rig.card.in(0x006)) {
            // Clobber the selects the foreground uses, as a tick's voice update would.
            rig.card.selectVoice(31);
            rig.card.write8(0x0C, uint8_t(rig.handlerRuns & 0x0F));
            if (status & 0x04) {
                rig.card.write8(0x45, 0x00);
                rig.card.write8(0x45, 0x04);
            }
            if (status & 0x60) rig.card.read8(0x8F);
        }
    }

    LiveRig() {
        self = this;
        card.startChip();
        card.programIrqLatch(0x05);
        machine.setVector(0x73, {&interruptEntry, 0});
        machine.out8(0xA1, 0xF7);
        machine.out8(0x21, 0xFB);
        for (uint8_t v = 0; v < 14; ++v)
            card.playVoice(v, 0, 2000, 0, 0x0400 + v, 0x08, 0x9000, 7);
        card.write8(0x46, 0xFF); // an interrupt every 80 us
        card.write8(0x45, 0x04);
        card.timerCommand(0x01);
        audio = std::thread([this] {
            std::vector<int16_t> buffer(2 * 256);
            while (!stop.load())
                machine.render(buffer.data(), 256);
        });
    }
    ~LiveRig() {
        stop = true;
        audio.join();
        self = nullptr;
    }
};

TEST(LiveMachineTest, ForegroundBracketsKeepTheInterruptOut) {
    LiveRig rig;
    int corrupted = 0;
    // Until the handler has run often enough among the brackets, however the threads are
    // scheduled (with a deadline so that a hang fails rather than blocks).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0;
         i < 20000 || (rig.handlerRuns.load() < 200 && std::chrono::steady_clock::now() < deadline);
         ++i) {
        uint32_t saved = rig.machine.saveAndDisableInterrupts();
        rig.inBracket = true;
        uint16_t frequency = uint16_t(0x0400 + (i & 0x3FF) * 2);
        rig.card.selectVoice(5);
        rig.card.write16(0x01, frequency);
        if (rig.card.read16(0x81) != frequency) ++corrupted;
        rig.card.poke(0x8000 + (i & 0xFF), uint8_t(i));
        if (rig.card.peek(0x8000 + (i & 0xFF)) != uint8_t(i)) ++corrupted;
        rig.inBracket = false;
        rig.machine.restoreInterrupts(saved);
        if (i % 64 == 0) rig.card.in(0x006); // an unbracketed access now and then
    }
    EXPECT_EQ(corrupted, 0);
    EXPECT_EQ(rig.handlerInsideBracket.load(), 0);
    EXPECT_GE(rig.handlerRuns.load(), 200);
}

// An upload is a loop of short brackets, one a byte, and the render loop takes the same lock for
// each chunk: neither side may keep the other out while both run flat out.
TEST(LiveMachineTest, BracketLoopAndRenderLoopBothGetIn) {
    LiveRig rig;
    while (rig.handlerRuns.load() < 5)
        std::this_thread::yield();
    const uint64_t frame = rig.machine.frame();
    const int runs = rig.handlerRuns.load();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int pokes = 0;
    // Until the render has moved on by a few hundred frames among the brackets (with a deadline
    // so that a starved side fails rather than hangs).
    while (pokes < 50000 ||
           ((rig.machine.frame() - frame < 500 || rig.handlerRuns.load() < runs + 50) &&
            std::chrono::steady_clock::now() < deadline)) {
        uint32_t saved = rig.machine.saveAndDisableInterrupts();
        rig.card.poke(0x9000 + (pokes & 0xFFF), uint8_t(pokes));
        rig.machine.restoreInterrupts(saved);
        ++pokes;
    }
    EXPECT_GE(rig.machine.frame() - frame, 500u);
    EXPECT_GE(rig.handlerRuns.load(), runs + 50);
    EXPECT_EQ(rig.handlerInsideBracket.load(), 0);
}

TEST(LiveMachineTest, RenderWaitsAtAnInterruptWhileTheFlagIsHeld) {
    LiveRig rig;
    while (rig.handlerRuns.load() < 5)
        std::this_thread::yield();
    uint32_t saved = rig.machine.saveAndDisableInterrupts();
    int runs = rig.handlerRuns.load();
    uint64_t frame = rig.machine.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Rendering stops at the next interrupt's frame, at most one timer period (3.5 frames) on.
    EXPECT_EQ(rig.handlerRuns.load(), runs);
    EXPECT_LE(rig.machine.frame() - frame, 4u);
    rig.machine.restoreInterrupts(saved);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rig.handlerRuns.load() < runs + 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GE(rig.handlerRuns.load(), runs + 10);
    EXPECT_GT(rig.machine.frame() - frame, 20u);
}

} // namespace
} // namespace gf1::test

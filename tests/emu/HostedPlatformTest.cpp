// The platform bindings of the software machine, seen through the tracing port layer as the
// driver's tests see them.
#include "CardPorts.h"

#include "platform/TracingPortIo.h"
#include "platform/hosted/HostedPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gf1::test {
namespace {

// Checks that port accesses made through the tracing layer are recorded in order with their frame,
// width, direction and interrupt flag, and that ULTRASND is looked up as expected. The rig stacks
// a trace on the hosted ports of one machine. Test code and the interrupt handler both go through
// that trace, while CardPorts drives the machine directly and leaves no entries. The static
// pointer must be set before an interrupt can arrive.
struct TracedMachine {
    static inline TracedMachine* self = nullptr;
    Machine machine;
    HostedPlatform hosted{machine};
    // Built last, since it takes its ports and interrupt flag from hosted, which in turn refers to
    // machine.
    TracingPortIo trace{hosted.ports(), hosted.interrupts(), [this] { return machine.frame(); }};

    // A driver-style entry: everything through the platform's interfaces.
    static void interruptEntry() {
        PortIo& ports = self->trace;
        // Specific end of interrupt for slave level 3, which is IRQ 11; the master's follows.
        ports.out8(0xA0, 0x63);
        ports.out8(0x20, 0x20);
        ports.out8(0x323, 0x45);
        ports.out8(0x325, 0x00);
        ports.out8(0x325, 0x04);
        ports.out8(0x323, 0x45);
        ports.out8(0x325, 0x00); // timer off: one interrupt only
    }
};

TEST(HostedPlatformTest, TraceRecordsFrameWidthValueDirectionAndFlag) {
    TracedMachine rig;
    TracedMachine::self = &rig;
    Platform& platform = rig.hosted.platform();
    CardPorts card(rig.machine);
    card.startChip();
    card.programIrqLatch(0x05);
    platform.vectors.setVector(0x73, {&TracedMachine::interruptEntry, 0x10});
    platform.ports.out8(0xA1, 0xF7);
    platform.ports.out8(0x21, 0xFB);

    {
        InterruptsOff off(platform.interrupts);
        rig.trace.out8(0x323, 0x43);
        rig.trace.out16(0x324, 0x0020);
    }
    EXPECT_EQ(rig.trace.in8(0x322), 0x1F); // startChip ended on voice 31
    card.write8(0x46, 0xFF);
    card.write8(0x45, 0x04);
    card.timerCommand(0x01);
    card.render(100);

    std::vector<PortAccess> got = rig.trace.take();
    // Three foreground accesses plus the handler's seven; a second interrupt would add more.
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0], (PortAccess{0, 0x323, 8, 0x43, PortDirection::out, false}));
    EXPECT_EQ(got[1], (PortAccess{0, 0x324, 16, 0x0020, PortDirection::out, false}));
    EXPECT_EQ(got[2], (PortAccess{0, 0x322, 8, 0x1F, PortDirection::in, true}));
    // The handler's accesses, at the frame of the interrupt and with the flag clear.
    uint64_t frame = got[3].frame;
    // Reload 0xFF gives one 80 us period, about 3.5 frames at 44100 Hz, so the interrupt falls
    // within frames 1 to 4.
    EXPECT_GT(frame, 0u);
    EXPECT_LE(frame, 4u);
    EXPECT_EQ(got[3], (PortAccess{frame, 0xA0, 8, 0x63, PortDirection::out, false}));
    for (size_t i = 3; i < got.size(); ++i) {
        EXPECT_EQ(got[i].frame, frame);
        EXPECT_FALSE(got[i].interruptsEnabled);
    }
    EXPECT_TRUE(platform.interrupts.enabled());
    FarPointer hooked = platform.vectors.getVector(0x73);
    EXPECT_EQ(hooked.routine, &TracedMachine::interruptEntry);
    EXPECT_EQ(hooked.selector, 0x10);
    TracedMachine::self = nullptr;
}

TEST(HostedPlatformTest, UltrasndComesFromTheMachineUnlessTheProcessSetsIt) {
    Machine machine(CardConfig{.basePort = 0x240, .irq = 5, .dma = 3});
    HostedPlatform hosted(machine);
    const char* old = std::getenv("ULTRASND");
    // Copied because changing the environment may invalidate the pointer from getenv.
    std::string kept = old ? old : "";
    ::unsetenv("ULTRASND");
    EXPECT_EQ(hosted.platform().environment.get("ULTRASND"), "240,3,3,5,5");
    Machine bare(CardConfig{.fitted = false});
    EXPECT_EQ(HostedPlatform(bare).platform().environment.get("ULTRASND"), std::nullopt)
        << "a PC without the card has no ULTRASND of its setup";
    ::setenv("ULTRASND", "260,1,1,7,7", 1);
    // The same platform object sees the change, so the variable is read at each lookup.
    EXPECT_EQ(hosted.platform().environment.get("ULTRASND"), "260,1,1,7,7");
    if (old)
        ::setenv("ULTRASND", kept.c_str(), 1);
    else
        ::unsetenv("ULTRASND");

    struct Fixed : Environment {
        std::optional<std::string> get(const char*) const override { return "fixed"; }
    } fixed;
    HostedPlatform supplied(machine, fixed);
    EXPECT_EQ(supplied.platform().environment.get("ULTRASND"), "fixed");
}

} // namespace
} // namespace gf1::test

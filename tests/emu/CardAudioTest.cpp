// What the card outputs: samples, interpolation, the volume law, pan, mixing, ramps, pitch
// measured on rendered frames, and determinism.
#include "CardPorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace gf1::test {
namespace {

int32_t floorDiv(int64_t a, int64_t b) {
    return int32_t(std::floor(double(a) / double(b)));
}

class CardAudioTest : public ::testing::Test {
protected:
    Machine machine;
    CardPorts card{machine};
    void SetUp() override { card.startChip(); }

    // The left output of one halted voice over `bytes` at a position, volume 0xFFF0, pan 0.
    int16_t haltedLevel(double position, uint8_t control = 0x03, uint16_t volume = 0xFFF0) {
        card.playVoice(0, 0, 1000, position, 0x0400, control, volume, 0);
        return card.render(1)[0];
    }
};

// Check 9: 8-bit samples are byte << 8; interpolation weights the next sample.
TEST_F(CardAudioTest, EightBitSamplesAndInterpolation) {
    card.pokeBytes(0x100, {0x80, 0x7F, 0x00, 0x40});
    EXPECT_EQ(haltedLevel(0x100), floorDiv(-32768 * 511, 512));
    EXPECT_EQ(haltedLevel(0x101), floorDiv(32512 * 511, 512));
    EXPECT_EQ(haltedLevel(0x102 + 0.5), floorDiv(8192 * 511, 512));
    EXPECT_EQ(haltedLevel(0x102 + 0.25), floorDiv(4096 * 511, 512));
}

// Check 10: 16-bit data addresses words inside the voice's 256 KB bank.
TEST_F(CardAudioTest, SixteenBitDataStaysInItsBank) {
    card.pokeBytes(0x40010, {0x34, 0x12}); // 0x1234
    card.pokeBytes(0x40000, {0x00, 0xC0}); // -16384
    card.pokeBytes(0x7FFFE, {0x00, 0x40}); // 16384
    EXPECT_EQ(haltedLevel(0x40008, 0x07), floorDiv(0x1234 * 511, 512));
    EXPECT_EQ(haltedLevel(0x60000, 0x07), floorDiv(-16384 * 511, 512));
    // Between 0x5FFFF (bytes 0x7FFFE/F) and 0x60000 (bytes 0x40000/1).
    EXPECT_EQ(haltedLevel(0x5FFFF + 0.5, 0x07), floorDiv(0 * 511, 512));
    EXPECT_EQ(haltedLevel(0x5FFFF, 0x07), floorDiv(16384 * 511, 512));
}

// Check 11: the 12-bit volume law, 6 dB per exponent step and linear within an octave.
TEST_F(CardAudioTest, VolumeLaw) {
    card.pokeBytes(0x200, {0x40});
    struct Case {
        uint16_t volume;
        int32_t expected; // 16384 * gain
    };
    for (Case c : {Case{0xFFF0, 16352}, Case{0xF000, 8192}, Case{0xF800, 12288}, Case{0xE000, 4096},
                   Case{0x8000, 64}, Case{0xF100, 8704}, Case{0x0000, 0}}) {
        EXPECT_EQ(haltedLevel(0x200, 0x03, c.volume), c.expected) << std::hex << c.volume;
    }
}

// Check 12 and the pan table: 0 and 15 silence the other side exactly.
TEST_F(CardAudioTest, PanSilencesTheOtherSideAndFollowsTheTable) {
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t((i * 97 + 13) ^ (i >> 3));
    card.pokeBytes(0x1000, noise);
    struct Case {
        uint8_t pan;
        bool leftSilent;
        bool rightSilent;
    };
    for (Case c : {Case{0, false, true}, Case{15, true, false}, Case{7, false, false}}) {
        card.playVoice(0, 0x1000, 0x1FFF, 0x1000, 0x0733, 0x08, 0xFFF0, c.pan);
        std::vector<int16_t> out = card.render(3000);
        bool leftSilent = true, rightSilent = true;
        for (size_t i = 0; i < out.size(); i += 2) {
            leftSilent = leftSilent && out[i] == 0;
            rightSilent = rightSilent && out[i + 1] == 0;
        }
        EXPECT_EQ(leftSilent, c.leftSilent) << int(c.pan);
        EXPECT_EQ(rightSilent, c.rightSilent) << int(c.pan);
    }
    // At v = 0xFFF, p = 7: left 0xFFF - 224 (gain 287/512), right 0xFFF - 256 (511/1024).
    card.pokeBytes(0x200, {0x40});
    card.playVoice(0, 0, 1000, 0x200, 0x0400, 0x03, 0xFFF0, 7);
    std::vector<int16_t> out = card.render(1);
    EXPECT_EQ(out[0], 16384 * 287 / 512);
    EXPECT_EQ(out[1], 16384 * 511 / 1024);
}

// Check 13: a halted voice is still heard, as a constant.
TEST_F(CardAudioTest, HaltedVoiceOutputsAConstant) {
    card.pokeBytes(0x300, {0x40, 0x00, 0x00});
    card.playVoice(0, 0, 1000, 0x300, 0x0400, 0x03, 0xFFF0, 0);
    std::vector<int16_t> out = card.render(2000);
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], 16352) << i;
        ASSERT_EQ(out[i + 1], 0) << i;
    }
}

// Check 14, and the DAC and mute gates.
TEST_F(CardAudioTest, MixingSaturatesOnceAndTheOutputGates) {
    card.write8(0x0E, 0xDF);
    card.pokeBytes(0x10, {0x7F, 0x80});
    for (uint8_t v = 0; v < 32; ++v)
        card.playVoice(v, 0, 1000, v % 2 ? 0x11 : 0x10, 0x0400, 0x03, 0xFFF0, 0);
    EXPECT_EQ(card.render(1)[0],
              16 * floorDiv(32512 * 511, 512) + 16 * floorDiv(-32768 * 511, 512));
    for (uint8_t v = 0; v < 32; ++v)
        card.playVoice(v, 0, 1000, 0x10, 0x0400, 0x03, 0xFFF0, 0);
    EXPECT_EQ(card.render(1)[0], 32767);
    // An overflow leaves nothing behind: the next frames are the plain sum again (DOSBox's card,
    // unlike a GF1, turns its output down for good after one).
    for (uint8_t v = 0; v < 32; ++v)
        card.playVoice(v, 0, 1000, v % 2 ? 0x11 : 0x10, 0x0400, 0x03, 0xFFF0, 0);
    EXPECT_EQ(card.render(1)[0],
              16 * floorDiv(32512 * 511, 512) + 16 * floorDiv(-32768 * 511, 512));
    for (uint8_t v = 0; v < 32; ++v)
        card.playVoice(v, 0, 1000, 0x11, 0x0400, 0x03, 0xFFF0, 0);
    EXPECT_EQ(card.render(1)[0], -32768);
    card.write8(0x4C, 0x05); // DAC off: silent while voices run
    EXPECT_EQ(card.render(1)[0], 0);
    card.write8(0x4C, 0x07);
    card.out(0x000, 0x0A); // line out disabled
    EXPECT_EQ(card.render(1)[0], 0);
    card.out(0x000, 0x08);
    EXPECT_EQ(card.render(1)[0], -32768);
}

// Check 15 and the ramp ranges: a ramp takes steps * 8^R frames and stops with its volume
// before the crossing step.
TEST_F(CardAudioTest, RampsTakeTheFramesOfTheHardwareNotes) {
    struct Case {
        uint16_t from;
        uint8_t low;
        uint8_t high;
        uint8_t rate;
        uint8_t control;
        uint32_t frames;
        uint16_t finalVolume;
    };
    for (Case c : {Case{0x4000, 0x00, 0xF0, 0x3F, 0x00, 45, 0xED40},         // 1024 + 44 * 63
                   Case{0x4000, 0x00, 0xF0, 0x7F, 0x00, 360, 0xED40},        // every 8 frames
                   Case{0xF000, 0x40, 0xF0, 0x3F, 0x40, 45, 0x42C0},         // 3840 - 44 * 63
                   Case{0x0000, 0x00, 0xFF, 0xC1, 0x00, 2089472, 0xFF00}}) { // 4081 * 512
        card.selectVoice(5);
        card.write16(0x09, c.from);
        card.write8(0x06, c.rate);
        card.write8(0x07, c.low);
        card.write8(0x08, c.high);
        card.write8(0x0D, uint8_t(c.control | 0x20));
        card.render(c.frames - 1);
        card.selectVoice(5);
        EXPECT_EQ(card.read8(0x8D) & 0x01, 0) << std::hex << int(c.rate);
        card.render(1);
        EXPECT_EQ(card.read8(0x8D), 0xA1 | c.control);
        EXPECT_EQ(card.read16(0x89), c.finalVolume);
        EXPECT_EQ(card.read8(0x8F), 0xA5);
    }
    // A looping bidirectional ramp turns round at both ends and keeps going.
    card.selectVoice(5);
    card.write16(0x09, 0x1000);
    card.write8(0x06, 0x10);
    card.write8(0x07, 0x10);
    card.write8(0x08, 0x20);
    card.write8(0x0D, 0x18);
    card.render(16);
    card.selectVoice(5);
    EXPECT_EQ(card.read16(0x89), 0x2000);
    card.render(1);
    EXPECT_EQ(card.read16(0x89), 0x1F00); // 0x200 + 16 reflected at 0x200
    EXPECT_EQ(card.read8(0x8D) & 0x40, 0x40);
}

// One voice playing a looped one-cycle sine of 32 samples at FC 326 with N = 14:
// 44 100 * 326 / 1024 / 32 = 438.74 Hz.
TEST_F(CardAudioTest, PitchAndLevelOfALoopedSine) {
    std::vector<uint8_t> cycle(33);
    for (int i = 0; i < 32; ++i)
        cycle[size_t(i)] =
            uint8_t(int8_t(std::lround(120 * std::sin(2 * std::numbers::pi * i / 32))));
    cycle[32] = cycle[0]; // the byte after the loop end is heard
    card.pokeBytes(0x800, cycle);
    // Loop end 32 samples after the start: the position wraps to start + overshoot.
    card.playVoice(0, 0x800, 0x800 + 32, 0x800, 0x0146, 0x08, 0xFFF0, 0);
    const size_t frames = 2 * 44100;
    std::vector<int16_t> out = card.render(frames);

    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0, peak = 0;
    for (size_t i = 1; i < frames; ++i) {
        int a = out[2 * (i - 1)], b = out[2 * i];
        peak = std::max(peak, std::abs(b));
        if (a < 0 && b >= 0) {
            double at = double(i - 1) + double(-a) / double(b - a);
            if (firstCrossing < 0) firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    double measuredHz = (crossings - 1) / (lastCrossing - firstCrossing) * 44100.0;
    EXPECT_NEAR(measuredHz, 438.74, 438.74 * 0.001);
    EXPECT_NEAR(peak, 120 * 256 * 511 / 512, 120 * 256 * 0.01);
}

// A script of port writes with a timer-driven handler that changes voices on each tick.
struct ScriptedMachine {
    explicit ScriptedMachine(MachineThreads threads = MachineThreads::Shared)
        : machine(CardConfig{}, threads) {}
    Machine machine;
    CardPorts card{machine};
    static inline ScriptedMachine* current = nullptr;
    int tick = 0;

    static void interruptEntry() {
        ScriptedMachine& self = *current;
        self.machine.out8(0xA0, 0x63);
        self.machine.out8(0x20, 0x20);
        while (uint8_t status = self.card.in(0x006)) {
            if (status & 0x04) {
                ++self.tick;
                for (uint8_t v = 0; v < 6; ++v) {
                    self.card.selectVoice(v);
                    self.card.write16(0x01, uint16_t(0x0300 + 0x55 * ((self.tick + v) % 9)));
                    self.card.write8(0x07, 0x40);
                    self.card.write8(0x08, 0xF0);
                    self.card.write8(0x06, 0x0F);
                    self.card.write8(0x0D, uint8_t((self.tick & 1) ? 0x20 : 0x60));
                }
                self.card.write8(0x45, 0x00);
                self.card.write8(0x45, 0x04);
            }
            if (status & 0x60) {
                while ((self.card.read8(0x8F) & 0xC0) != 0xC0) {
                }
            }
        }
    }

    std::vector<int16_t> run(const std::vector<size_t>& pieces) {
        current = this;
        card.startChip(16);
        card.programIrqLatch(0x05);
        machine.setVector(0x73, {&interruptEntry, 0});
        machine.out8(0xA1, 0xF7);
        machine.out8(0x21, 0xFB);
        std::vector<uint8_t> wave(8192);
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = uint8_t(i * 7 + (i >> 5));
        card.pokeBytes(0, wave);
        for (uint8_t v = 0; v < 6; ++v)
            card.playVoice(v, 100 * v, 4000 + 300 * v, 100 * v, 0x0400, v % 2 ? 0x18 : 0x08, 0x8000,
                           uint8_t(v * 3));
        card.write8(0x46, 0x10);
        card.write8(0x45, 0x04);
        card.timerCommand(0x01);
        std::vector<int16_t> out;
        for (size_t piece : pieces) {
            std::vector<int16_t> part = card.render(piece);
            out.insert(out.end(), part.begin(), part.end());
        }
        current = nullptr;
        return out;
    }
};

// Two offline renders of the same script are byte-identical, however the render is cut up, and
// whether the machine takes its lock or runs on one thread without it.
TEST(CardDeterminismTest, SameScriptSameBytes) {
    ScriptedMachine first, second, third, lone(MachineThreads::One);
    std::vector<int16_t> a = first.run({20000});
    std::vector<int16_t> b = second.run({20000});
    std::vector<int16_t> c = third.run({1, 999, 3333, 7, 5000, 10660});
    std::vector<int16_t> d = lone.run({1, 999, 3333, 7, 5000, 10660});
    EXPECT_GT(first.tick, 10);
    EXPECT_EQ(first.tick, third.tick);
    EXPECT_EQ(first.tick, lone.tick);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == c);
    EXPECT_TRUE(a == d);
}

} // namespace
} // namespace gf1::test

// The block renderer against the frame-by-frame rules, with each set of mixing kernels the CPU
// runs, and the event predictions against stepping: random voices over random memory, including
// the wraps of the 29-bit position and the 12-bit volume.
#include "emu/gf1/VoiceEngine.h"
#include "ReferenceVoice.h"
#include "emu/gf1/CardMemory.h"
#include "emu/gf1/Interpolation.h"
#include "emu/gf1/MixKernels.h"
#include "emu/gf1/VoiceKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace gf1::test {
namespace {

using namespace voicebits;

struct Fixture {
    CardMemory memory{0x100000};
    std::mt19937 random{12345};

    Fixture() {
        for (uint32_t a = 0; a < 0x100000; ++a)
            memory.write(a, uint8_t(random()));
    }
    uint32_t pick(uint32_t low, uint32_t high) {
        return std::uniform_int_distribution<uint32_t>(low, high)(random);
    }

    // A voice in any state the registers allow, biased towards the interesting edges.
    Voice randomVoice() {
        Voice v;
        v.control = uint8_t(pick(0, 0x7F) & ~uint32_t(IRQ_PENDING));
        if (pick(0, 3) != 0) v.control &= uint8_t(~HALTED);
        v.rampControl = uint8_t(pick(0, 0x7F));
        if (pick(0, 2) != 0) v.rampControl &= uint8_t(~HALTED);
        bool nearTop = pick(0, 4) == 0;
        uint32_t base = nearTop ? POSITION_MASK - pick(0, 0x40000) : pick(0, POSITION_MASK);
        uint32_t length = pick(0, 3) == 0 ? pick(0, 0x2000) : pick(0, 0x400000);
        v.start = (base & ~0x1Fu) & POSITION_MASK;
        v.end = ((base + length) & ~0x1Fu) & POSITION_MASK;
        if (pick(0, 5) == 0) std::swap(v.start, v.end);
        switch (pick(0, 3)) {
        case 0: v.position = v.start + pick(0, length); break;
        case 1: v.position = v.end - pick(0, 0x800); break;
        case 2: v.position = v.start + pick(0, 0x800) - 0x400; break;
        default: v.position = pick(0, POSITION_MASK); break;
        }
        v.position &= POSITION_MASK;
        if (pick(0, 7) == 0) { // about to wrap the accumulator, with the limit beyond the wrap
            v.control &= uint8_t(~BACKWARD);
            v.position = POSITION_MASK - pick(0, 0x20000);
            v.end = pick(0, 0x8000) & ~0x1Fu;
        } else if (pick(0, 6) == 0) {
            v.control |= BACKWARD;
            v.position = pick(0, 0x20000);
            v.start = (POSITION_MASK - pick(0, 0x8000)) & ~0x1Fu;
        }
        v.frequency = uint16_t(pick(0, 5) == 0 ? pick(0, 0xFFFF) : pick(0, 0x1000));
        v.rampRate = uint8_t(pick(0, 0xFF));
        if (pick(0, 1)) v.rampRate &= 0x3F; // often every frame
        v.rampStart = uint8_t(pick(0, 0xFF));
        v.rampEnd = uint8_t(pick(v.rampStart, 0xFF));
        v.volume = uint16_t(pick(0, 0xFFF));
        if (pick(0, 7) == 0) { // a ramp step that wraps the 12-bit volume
            bool down = pick(0, 1) != 0;
            v.rampControl = uint8_t(down ? v.rampControl | BACKWARD : v.rampControl & ~BACKWARD);
            v.volume = uint16_t(down ? pick(0, 0x40) : 0xFFF - pick(0, 0x40));
            v.rampStart = uint8_t(down ? pick(0xF0, 0xFF) : pick(0, 3));
            v.rampEnd = uint8_t(down ? 0xFF : pick(v.rampStart, 4));
        }
        v.pan = uint8_t(pick(0, 15));
        v.rampPhase = pick(0, 3) == 0 ? pick(0, 600) : 0;
        return v;
    }
};

bool sameVoice(const Voice& a, const Voice& b) {
    return a.control == b.control && a.rampControl == b.rampControl && a.position == b.position &&
           a.volume == b.volume && a.rampPhase == b.rampPhase;
}

// Runs the test with one kernel set, the process's own choice back afterwards.
class KernelSetTest : public ::testing::TestWithParam<KernelSet> {
protected:
    void SetUp() override {
        if (!useKernelSet(GetParam()))
            GTEST_SKIP() << kernelSetName(GetParam()) << " is not available here";
    }
    void TearDown() override { useKernelSet(saved_); }

private:
    KernelSet saved_ = kernelSet();
};

std::string kernelName(const ::testing::TestParamInfo<KernelSet>& info) {
    return kernelSetName(info.param);
}

using VoiceEngineKernels = KernelSetTest;
INSTANTIATE_TEST_SUITE_P(Kernels, VoiceEngineKernels,
                         ::testing::Values(KernelSet::Sse2, KernelSet::Avx2), kernelName);

TEST_P(VoiceEngineKernels, BlockRendererMatchesTheFrameRules) {
    Fixture f;
    VoiceScratch scratch;
    std::vector<int32_t> left(RENDER_BLOCK_FRAMES), right(RENDER_BLOCK_FRAMES);
    for (int trial = 0; trial < 3000; ++trial) {
        Voice block = f.randomVoice();
        Voice frameByFrame = block;
        uint32_t frames = f.pick(1, trial % 10 == 0 ? RENDER_BLOCK_FRAMES : 300);
        std::fill(left.begin(), left.end(), 7);
        std::fill(right.begin(), right.end(), -7);
        renderVoice(block, f.memory.data(), frames, scratch, left.data(), right.data());
        for (uint32_t i = 0; i < frames; ++i) {
            int32_t l = 7, r = -7;
            stepVoiceFrame(frameByFrame, f.memory.data(), l, r);
            ASSERT_EQ(left[i], l) << "trial " << trial << " frame " << i;
            ASSERT_EQ(right[i], r) << "trial " << trial << " frame " << i;
        }
        ASSERT_TRUE(sameVoice(block, frameByFrame)) << "trial " << trial;
    }
}

// Short loops, one way or bidirectional, pass their limits many times in one block; the ends of
// the accumulator, of a 16-bit bank and a step as long as the loop are the edges.
TEST_P(VoiceEngineKernels, ManyLoopTurnsPerBlockMatchTheFrameRules) {
    Fixture f;
    VoiceScratch scratch;
    std::vector<int32_t> left(RENDER_BLOCK_FRAMES), right(RENDER_BLOCK_FRAMES);
    for (int trial = 0; trial < 3000; ++trial) {
        Voice block = f.randomVoice();
        block.control =
            uint8_t((block.control & (DATA16 | IRQ_ENABLE | BACKWARD | BIDIRECTIONAL)) | LOOP);
        uint32_t length = f.pick(1, 64) << 9;
        if (f.pick(0, 3) == 0) length = f.pick(0, 0x4000) & ~0x1Fu;
        uint32_t start;
        switch (f.pick(0, 3)) {
        case 0: start = (POSITION_MASK - length - f.pick(0, 0x2000)) & ~0x1Fu; break;  // the top
        case 1: start = f.pick(0, 0x1000) & ~0x1Fu; break;                             // address 0
        case 2: start = ((0x20000u << 9) - f.pick(0, length + 0x400)) & ~0x1Fu; break; // a bank
        default: start = f.pick(0, POSITION_MASK - length) & ~0x1Fu; break;
        }
        block.start = start;
        block.end = start + length;
        switch (f.pick(0, 3)) {
        case 0: block.position = start; break;
        case 1: block.position = block.end; break;
        default: block.position = start + f.pick(0, length); break;
        }
        uint32_t increment = f.pick(0, 2) == 0 ? length : f.pick(0, std::min(length, 0x2000u));
        if (f.pick(0, 7) == 0) increment = length + f.pick(1, 0x40); // longer than the loop
        block.frequency = uint16_t(std::min(increment, 0x7FFFu) << 1);
        Voice frameByFrame = block;
        uint32_t frames = f.pick(1, RENDER_BLOCK_FRAMES);
        std::fill(left.begin(), left.end(), 7);
        std::fill(right.begin(), right.end(), -7);
        renderVoice(block, f.memory.data(), frames, scratch, left.data(), right.data());
        for (uint32_t i = 0; i < frames; ++i) {
            int32_t l = 7, r = -7;
            stepVoiceFrame(frameByFrame, f.memory.data(), l, r);
            ASSERT_EQ(left[i], l) << "trial " << trial << " frame " << i;
            ASSERT_EQ(right[i], r) << "trial " << trial << " frame " << i;
        }
        ASSERT_TRUE(sameVoice(block, frameByFrame)) << "trial " << trial;
    }
}

// The fetch runs at the steps where a kernel changes its way of reading the memory, both ways,
// and up against the top of the memory (where wide loads must not reach past it), against the
// interpolation frame by frame.
TEST_P(VoiceEngineKernels, FetchRunsMatchTheInterpolation) {
    Fixture f;
    const uint8_t* memory = f.memory.data();
    std::vector<int16_t> out(RENDER_BLOCK_FRAMES + FETCH_GROUP);
    for (uint32_t size : {1u, 511u, 512u, 1023u, 1024u, 1025u, 2048u, 2389u, 2390u, 3072u, 3073u,
                          7168u, 7169u, 32767u}) {
        for (int trial = 0; trial < 64; ++trial) {
            const bool data16 = trial % 2 == 1;
            const bool backward = trial % 4 >= 2;
            const bool nearTop = trial % 8 >= 4;
            const uint32_t frames = f.pick(1, 300);
            const uint32_t span = ((frames + 7) / 8 * 8 - 1) * size; // the computed frames
            // 16-bit words and the word after each stay in one region of 128 K words.
            const uint32_t region = data16 ? (nearTop ? 7u : f.pick(0, 7)) << 17 : 0;
            const uint32_t bottom = region << 9;
            const uint32_t top = data16 ? ((region + 0x1FFFE) << 9) | 0x1FF : POSITION_MASK;
            const uint32_t high =
                nearTop ? top - f.pick(0, 0x2000) : bottom + span + f.pick(0, top - bottom - span);
            const uint32_t low = high - span;
            const uint32_t position = backward ? high : low;
            const int32_t step = backward ? -int32_t(size) : int32_t(size);
            const uint32_t offset = (region & 0xC0000) - 2 * region; // byte of word a: 2a + offset
            if (data16)
                fetchRun16(memory, offset, position, step, frames, out.data());
            else
                fetchRun8(memory, position, step, frames, out.data());
            for (uint32_t i = 0; i < frames; ++i) {
                const uint32_t at = position + i * uint32_t(step);
                const uint32_t a = at >> 9;
                int32_t expected;
                if (data16) {
                    int16_t words[2];
                    std::memcpy(words, memory + (2 * a + offset), sizeof words);
                    expected = mix16(words[0], words[1], weightOf(at));
                } else {
                    expected = mix8(int8_t(memory[a]), int8_t(memory[a + 1]), weightOf(at));
                }
                ASSERT_EQ(out[i], expected) << "step " << step << (data16 ? " 16" : " 8")
                                            << "-bit, trial " << trial << " frame " << i;
            }
        }
    }
}

// Each kernel against its plain loop on runs of every length around the vector widths, with
// sums and products at the ends of their ranges; the DAC's clamp included.
TEST_P(VoiceEngineKernels, KernelsMatchTheirPlainLoops) {
    std::mt19937 random(777);
    auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int trial = 0; trial < 2000; ++trial) {
        const uint32_t frames = uint32_t(trial < 80 ? trial : pick(0, 600));
        std::vector<int16_t> samples(frames + 1);
        for (int16_t& s : samples)
            s = int16_t(pick(0, 9) == 0 ? (pick(0, 1) ? 32767 : -32768) : pick(-32768, 32767));
        std::vector<int32_t> left(frames + 1), right(frames + 1);
        for (uint32_t i = 0; i <= frames; ++i) {
            left[i] = pick(-(1 << 22), 1 << 22);
            right[i] = pick(-40000, 40000);
        }
        auto expectedLeft = left, expectedRight = right;

        const uint32_t volume = uint32_t(pick(0, 0xFFF));
        const uint32_t pan = uint32_t(pick(0, 15));
        const SideVolume l = sideVolume(volume, pan), r = sideVolume(volume, 15 - pan);
        mixSteady(samples.data(), frames, l, r, left.data(), right.data());
        if (l.audible) kernels::mixSideFrom(0, samples.data(), frames, l, expectedLeft.data());
        if (r.audible) kernels::mixSideFrom(0, samples.data(), frames, r, expectedRight.data());
        ASSERT_EQ(left, expectedLeft) << "steady, trial " << trial;
        ASSERT_EQ(right, expectedRight) << "steady, trial " << trial;

        const uint32_t shift = 3 * uint32_t(pick(0, 1));
        const RampRun ramp{pick(0, 0xFFF), pick(-63, 63), uint32_t(pick(0, (1 << shift) - 1)),
                           shift};
        const int32_t attenuationLeft = attenuation(pan), attenuationRight = attenuation(15 - pan);
        mixRamping(samples.data(), frames, ramp, attenuationLeft, attenuationRight, left.data(),
                   right.data());
        kernels::mixRampingFrom(0, samples.data(), frames, ramp, attenuationLeft, attenuationRight,
                                expectedLeft.data(), expectedRight.data());
        ASSERT_EQ(left, expectedLeft) << "ramping, trial " << trial;
        ASSERT_EQ(right, expectedRight) << "ramping, trial " << trial;

        const int32_t constant = pick(-70000, 70000);
        addConstant(constant, frames, left.data());
        kernels::addConstantFrom(0, constant, frames, expectedLeft.data());
        ASSERT_EQ(left, expectedLeft) << "constant, trial " << trial;

        std::vector<int16_t> out(2 * frames + 2, 0x5A5A), expectedOut = out;
        saturateStereo(left.data(), right.data(), frames, out.data());
        kernels::saturateStereoFrom(0, left.data(), right.data(), frames, expectedOut.data());
        ASSERT_EQ(out, expectedOut) << "saturate, trial " << trial;
    }
}

TEST(VoiceEngineTest, PredictedEndsMatchStepping) {
    Fixture f;
    int waveEnds = 0, rampEnds = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        Voice voice = f.randomVoice();
        voice.control |= IRQ_ENABLE;
        voice.rampControl |= IRQ_ENABLE;
        uint32_t limit = f.pick(1, 2000);
        uint32_t predictedWave = framesToWaveEnd(voice, limit);
        uint32_t predictedRamp = framesToRampEnd(voice, limit);
        uint32_t steppedWave = 0, steppedRamp = 0;
        bool ramping = voice.ramping();
        for (uint32_t frame = 1; frame <= limit && (!steppedWave || !steppedRamp); ++frame) {
            int32_t l = 0, r = 0;
            stepVoiceFrame(voice, f.memory.data(), l, r);
            if (!steppedWave && (voice.control & IRQ_PENDING)) steppedWave = frame;
            if (!steppedRamp && ramping && (voice.rampControl & IRQ_PENDING)) steppedRamp = frame;
        }
        ASSERT_EQ(predictedWave, steppedWave) << "trial " << trial;
        ASSERT_EQ(predictedRamp, steppedRamp) << "trial " << trial;
        waveEnds += steppedWave != 0;
        rampEnds += steppedRamp != 0;
    }
    // The cases must include plenty of both outcomes to mean anything.
    EXPECT_GT(waveEnds, 500);
    EXPECT_GT(rampEnds, 500);
}

} // namespace
} // namespace gf1::test

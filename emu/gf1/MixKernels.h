// The mixing kernels behind VoiceKernels.h, one table per instruction set, and the plain loops
// that define what they compute: a kernel may finish a run's last frames with them.
#pragma once

#include "emu/gf1/VoiceKernels.h"
#include "emu/gf1/VolumeLaw.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace gf1::kernels {

struct MixTable {
    void (*mixSide)(const int16_t* samples, uint32_t frames, SideVolume side, int32_t* out);
    // Both sides in one pass, each sample read once.
    void (*mixBoth)(const int16_t* samples, uint32_t frames, SideVolume left, SideVolume right,
                    int32_t* outLeft, int32_t* outRight);
    void (*mixRamping)(const int16_t* samples, uint32_t frames, const RampRun& ramp,
                       int32_t attenuationLeft, int32_t attenuationRight, int32_t* outLeft,
                       int32_t* outRight);
    void (*addConstant)(int32_t value, uint32_t frames, int32_t* out);
    void (*saturateStereo)(const int32_t* left, const int32_t* right, uint32_t frames,
                           int16_t* out);
    // fetchRun8 and fetchRun16 of VoiceKernels.h, or null; false (nothing written) for a run
    // the kernel leaves to the SSE2 loop.
    bool (*fetchRun8)(const uint8_t* memory, uint32_t position, int32_t step, uint32_t frames,
                      int16_t* out);
    bool (*fetchRun16)(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
                       uint32_t frames, int16_t* out);
    // fetchLoop8/16 and fetchBidi8/16 (offset 0 for 8-bit data), or null; again false for what
    // the kernel leaves to the SSE2 loop.
    bool (*fetchLoop)(const uint8_t* memory, bool data16, uint32_t offset, uint32_t position,
                      int32_t step, const LoopRun& loop, uint32_t frames, int16_t* out);
    bool (*fetchBidi)(const uint8_t* memory, bool data16, uint32_t offset, int32_t unfolded,
                      uint32_t increment, const LoopRun& loop, uint32_t frames, int16_t* out);
};

// The AVX2 table, or null when this build has none (the CPU is asked separately).
const MixTable* avx2Table();

#if defined(__SSE2__) && defined(__wasm_simd128__)
// WebAssembly has no rounding mode to set (and its SSE2 emulation converts to nearest), so
// floorToInt32 floors by itself there.
class RoundingDown {
public:
    RoundingDown() {} // user-provided, so that a guard nobody reads draws no warning
    RoundingDown(const RoundingDown&) = delete;
    RoundingDown& operator=(const RoundingDown&) = delete;
};

inline __m128i floorToInt32(__m128 value) {
    return __m128i(wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_floor(v128_t(value))));
}
#elif defined(__SSE2__)
// Float-to-integer conversions round towards minus infinity while it lives; the caller's mode
// comes back afterwards.
class RoundingDown {
public:
    RoundingDown() : saved_(_mm_getcsr()) { _mm_setcsr((saved_ & ~0x6000u) | 0x2000u); }
    ~RoundingDown() { _mm_setcsr(saved_); }
    RoundingDown(const RoundingDown&) = delete;
    RoundingDown& operator=(const RoundingDown&) = delete;

private:
    unsigned saved_;
};

// Floors under a RoundingDown.
inline __m128i floorToInt32(__m128 value) {
    return _mm_cvtps_epi32(value);
}
#endif

// The run's last frames (fewer than a group) through the same vector code, by way of copies:
// a kernel must not read or write past the run.
struct Tail {
    alignas(32) int16_t samples[8] = {};
    alignas(32) int32_t left[8] = {};
    alignas(32) int32_t right[8] = {};
    uint32_t count;

    Tail(const int16_t* from, uint32_t n, const int32_t* outLeft, const int32_t* outRight)
        : count(n) {
        std::copy_n(from, n, samples);
        std::copy_n(outLeft, n, left);
        std::copy_n(outRight, n, right);
    }
    void back(int32_t* outLeft, int32_t* outRight) const {
        std::copy_n(left, count, outLeft);
        std::copy_n(right, count, outRight);
    }
};

// The frames from `done` to the run's end (fewer than a group) through `group`, the kernel's
// own eight-frame step, by way of a Tail.
template <class Group>
[[gnu::always_inline]] inline void mixTail(const int16_t* samples, uint32_t done, uint32_t frames,
                                           int32_t* outLeft, int32_t* outRight, Group&& group) {
    if (done == frames) return;
    Tail tail(samples + done, frames - done, outLeft + done, outRight + done);
    group(tail.samples, tail.left, tail.right);
    tail.back(outLeft + done, outRight + done);
}

// floor(sample * gain), exact for the gains of the volume law.
inline int32_t scaled(float sample, float gain) {
    float product = sample * gain;
    int32_t truncated = int32_t(product);
    return truncated - (product < float(truncated) ? 1 : 0);
}

inline float gainAfter(int32_t attenuated) {
    return attenuated < 0 ? 0.0f : volumeGain(uint32_t(attenuated));
}

// Frames `from` to `frames` - 1 of each kernel.
inline void mixSideFrom(uint32_t from, const int16_t* samples, uint32_t frames, SideVolume side,
                        int32_t* out) {
    for (uint32_t i = from; i < frames; ++i)
        out[i] += (samples[i] * side.multiplier) >> side.shift;
}

inline void mixRampingFrom(uint32_t from, const int16_t* samples, uint32_t frames,
                           const RampRun& ramp, int32_t attenuationLeft, int32_t attenuationRight,
                           int32_t* outLeft, int32_t* outRight) {
    for (uint32_t i = from; i < frames; ++i) {
        int32_t volume = rampVolume(ramp, i);
        float sample = samples[i];
        outLeft[i] += scaled(sample, gainAfter(volume - attenuationLeft));
        outRight[i] += scaled(sample, gainAfter(volume - attenuationRight));
    }
}

inline void addConstantFrom(uint32_t from, int32_t value, uint32_t frames, int32_t* out) {
    for (uint32_t i = from; i < frames; ++i)
        out[i] += value;
}

inline void saturateStereoFrom(uint32_t from, const int32_t* left, const int32_t* right,
                               uint32_t frames, int16_t* out) {
    for (uint32_t i = from; i < frames; ++i) {
        out[2 * i] = int16_t(std::clamp(left[i], -32768, 32767));
        out[2 * i + 1] = int16_t(std::clamp(right[i], -32768, 32767));
    }
}

} // namespace gf1::kernels

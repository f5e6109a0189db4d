// The mixing loops and the plain fetch runs in AVX2, eight frames a step; the plain loops of
// MixKernels.h finish each mixing run and define what these compute, the SSE2 fetch loops of
// VoiceKernels.cpp what the fetches compute. Only these functions carry the AVX2 target, so that
// nothing this file shares with the rest of the program (inline functions of the headers) is
// compiled for a CPU the program may not run on.
#include "emu/gf1/MixKernels.h"

#include <utility>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define GF1_AVX2 __attribute__((target("avx2")))
#endif

namespace gf1::kernels {

#if defined(GF1_AVX2)

namespace {

// Eight samples widened to 32 bits.
GF1_AVX2 inline __m256i load8(const int16_t* samples) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
}

GF1_AVX2 inline void addInto(int32_t* out, __m256i value) {
    __m256i* at = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), value));
}

GF1_AVX2 void mixSideAvx2(const int16_t* samples, uint32_t frames, SideVolume side, int32_t* out) {
    uint32_t i = 0;
    // (multiplier, 0) pairs: pmaddwd of a widened sample gives the whole 32-bit product, the
    // sign half meeting the 0.
    const __m256i multiplier = _mm256_set1_epi32(side.multiplier & 0xFFFF);
    const __m128i shift = _mm_cvtsi32_si128(side.shift);
    for (; i + 16 <= frames; i += 16) {
        __m256i first = _mm256_madd_epi16(load8(samples + i), multiplier);
        __m256i second = _mm256_madd_epi16(load8(samples + i + 8), multiplier);
        addInto(out + i, _mm256_sra_epi32(first, shift));
        addInto(out + i + 8, _mm256_sra_epi32(second, shift));
    }
    for (; i + 8 <= frames; i += 8)
        addInto(out + i,
                _mm256_sra_epi32(_mm256_madd_epi16(load8(samples + i), multiplier), shift));
    mixSideFrom(i, samples, frames, side, out);
}

GF1_AVX2 void mixRampingAvx2(const int16_t* samples, uint32_t frames, const RampRun& ramp,
                             int32_t attenuationLeft, int32_t attenuationRight, int32_t* outLeft,
                             int32_t* outRight) {
    uint32_t i = 0;
    // Lane j of a group starting at frame i is heard at v0 + step * ((phase + i + j) >> shift).
    const __m128i shift = _mm_cvtsi32_si128(int32_t(ramp.shift));
    const __m256i step = _mm256_set1_epi32(ramp.step & 0xFFFF); // (step, 0) pairs for pmaddwd
    const __m256i start = _mm256_set1_epi32(ramp.volume);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i volumeMask = _mm256_set1_epi32(0xFFF);
    __m256i frame = _mm256_add_epi32(_mm256_set1_epi32(int32_t(ramp.phase)),
                                     _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // Gain bits are linear in the attenuated volume (VolumeLaw.h); below 0 the side is muted.
    const __m256i baseLeft =
        _mm256_set1_epi32(int32_t(0x37800000u - (uint32_t(attenuationLeft) << 15)));
    const __m256i baseRight =
        _mm256_set1_epi32(int32_t(0x37800000u - (uint32_t(attenuationRight) << 15)));
    const __m256i belowLeft = _mm256_set1_epi32(attenuationLeft - 1);
    const __m256i belowRight = _mm256_set1_epi32(attenuationRight - 1);
    for (; i + 8 <= frames; i += 8) {
        __m256 sample = _mm256_cvtepi32_ps(load8(samples + i));
        // Steps so far stay below 2^15, a valid pmaddwd lane.
        __m256i steps = _mm256_srl_epi32(frame, shift);
        __m256i volume =
            _mm256_and_si256(_mm256_add_epi32(start, _mm256_madd_epi16(steps, step)), volumeMask);
        frame = _mm256_add_epi32(frame, eight);
        __m256i scaledVolume = _mm256_slli_epi32(volume, 15);
        __m256 gainLeft = _mm256_castsi256_ps(_mm256_and_si256(
            _mm256_cmpgt_epi32(volume, belowLeft), _mm256_add_epi32(scaledVolume, baseLeft)));
        __m256 gainRight = _mm256_castsi256_ps(_mm256_and_si256(
            _mm256_cmpgt_epi32(volume, belowRight), _mm256_add_epi32(scaledVolume, baseRight)));
        // The products are exact in a float; rounding them down is the chip's shift.
        constexpr int DOWN = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
        addInto(outLeft + i,
                _mm256_cvttps_epi32(_mm256_round_ps(_mm256_mul_ps(sample, gainLeft), DOWN)));
        addInto(outRight + i,
                _mm256_cvttps_epi32(_mm256_round_ps(_mm256_mul_ps(sample, gainRight), DOWN)));
    }
    mixRampingFrom(i, samples, frames, ramp, attenuationLeft, attenuationRight, outLeft, outRight);
}

GF1_AVX2 void addConstantAvx2(int32_t value, uint32_t frames, int32_t* out) {
    uint32_t i = 0;
    const __m256i add = _mm256_set1_epi32(value);
    for (; i + 8 <= frames; i += 8)
        addInto(out + i, add);
    addConstantFrom(i, value, frames, out);
}

GF1_AVX2 void saturateStereoAvx2(const int32_t* left, const int32_t* right, uint32_t frames,
                                 int16_t* out) {
    uint32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + i));
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + i));
        // Within each 128-bit half the unpacks and packssdw give frames 0-3 and 4-7 in order;
        // packssdw saturates, exactly the DAC's clamp.
        __m256i stereo =
            _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), stereo);
    }
    saturateStereoFrom(i, left, right, frames, out);
}

// Positions of the eight frames of a group, as the chip steps them (modulo 2^32).
GF1_AVX2 inline __m256i lanePositions(uint32_t position, int32_t step) {
    return _mm256_add_epi32(
        _mm256_set1_epi32(int32_t(position)),
        _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

// Eight 32-bit results, exact in 16 bits, stored in order.
GF1_AVX2 inline void store8(int16_t* out, __m256i values) {
    __m256i packed = _mm256_packs_epi32(values, values); // 0-3 0-3 | 4-7 4-7
    packed = _mm256_permute4x64_epi64(packed, 0x08);     // 0-3 4-7 | ...
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

// Sixteen bytes from the first frame's address hold both samples of each of eight frames when
// the step is at most this (in 1/512 samples): 7 steps span at most 14 bytes.
constexpr int32_t SHUFFLE_STEP_LIMIT = 2 * 512;

// The 16-bit values out of eight 32-bit lanes, in order.
GF1_AVX2 inline __m128i narrow(__m256i lanes) {
    __m256i packed = _mm256_packs_epi32(lanes, lanes);                     // 0-3 0-3 | 4-7 4-7
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)); // 0-3 4-7
}

GF1_AVX2 bool fetchRun8Avx2(const uint8_t* memory, uint32_t position, int32_t step, uint32_t frames,
                            int16_t* out) {
    // Forward runs at up to two samples a frame, whose every 16-byte load stays inside the
    // memory and its guard byte; the rest is left to the SSE2 loop.
    if (frames == 0 || step < 0 || step > SHUFFLE_STEP_LIMIT) return false;
    const uint32_t computed = (frames + 7) / 8 * 8;
    const uint32_t last = position + (computed - 1) * uint32_t(step);
    if ((last >> 9) + 15 > 0x100000) return false;
    const __m256i advance = _mm256_set1_epi32(8 * step);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m128i pairIndex = _mm_set1_epi16(0x0100); // bytes rel and rel + 1 of each word
    __m256i lanes = lanePositions(position, step);
    for (uint32_t i = 0; i < frames; i += 8) {
        __m256i address = _mm256_srli_epi32(lanes, 9);
        const uint32_t first = uint32_t(_mm256_cvtsi256_si32(address));
        // Each lane's byte pair s[a], s[a + 1] picked out of one load by pshufb, as the SSE2
        // loop builds it from eight.
        __m128i relative = narrow(_mm256_sub_epi32(address, _mm256_set1_epi32(int32_t(first))));
        __m128i index = _mm_add_epi16(_mm_mullo_epi16(relative, _mm_set1_epi16(0x0101)), pairIndex);
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + first));
        __m128i pairs = _mm_shuffle_epi8(chunk, index);
        __m128i weight = narrow(_mm256_and_si256(_mm256_srli_epi32(lanes, 1), byteMask));
        __m128i firstSample = _mm_slli_epi16(pairs, 8); // s[a] = byte << 8
        __m128i difference =
            _mm_sub_epi16(_mm_srai_epi16(pairs, 8), _mm_srai_epi16(firstSample, 8));
        // The product may leave 16 bits but the sum never does: wrapping 16-bit sums are exact.
        __m128i sample = _mm_add_epi16(firstSample, _mm_mullo_epi16(difference, weight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sample);
        lanes = _mm256_add_epi32(lanes, advance);
    }
    return true;
}

GF1_AVX2 bool fetchRun16Avx2(const uint8_t* memory, uint32_t offset, uint32_t position,
                             int32_t step, uint32_t frames, int16_t* out) {
    if (frames == 0) return false;
    const int* base = reinterpret_cast<const int*>(memory);
    const __m256i advance = _mm256_set1_epi32(8 * step);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i full = _mm256_set1_epi32(256);
    const __m256i offsetLanes = _mm256_set1_epi32(int32_t(offset));
    __m256i lanes = lanePositions(position, step);
    for (uint32_t i = 0; i < frames; i += 8) {
        // The word pair s[a], s[a + 1] at byte 2a + offset, inside the region's bank.
        __m256i byteAddress =
            _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(lanes, 9), 1), offsetLanes);
        __m256i pairs = _mm256_i32gather_epi32(base, byteAddress, 1);
        __m256i weight = _mm256_and_si256(_mm256_srli_epi32(lanes, 1), byteMask);
        // pmaddwd against (256 - f, 0) and (0, f): the two products, each exact in 32 bits.
        __m256i firstPart =
            _mm256_srai_epi32(_mm256_madd_epi16(pairs, _mm256_sub_epi32(full, weight)), 8);
        __m256i secondPart =
            _mm256_srai_epi32(_mm256_madd_epi16(pairs, _mm256_slli_epi32(weight, 16)), 8);
        store8(out + i, _mm256_add_epi32(firstPart, secondPart));
        lanes = _mm256_add_epi32(lanes, advance);
    }
    return true;
}

constexpr MixTable AVX2_TABLE = {mixSideAvx2,        mixRampingAvx2, addConstantAvx2,
                                 saturateStereoAvx2, fetchRun8Avx2,  fetchRun16Avx2};

} // namespace

const MixTable* avx2Table() {
    return &AVX2_TABLE;
}

#else

const MixTable* avx2Table() {
    return nullptr;
}

#endif

} // namespace gf1::kernels

// The mixing loops in AVX2, eight frames a step; the plain loops of MixKernels.h finish each run
// and define what these compute. Only these functions carry the AVX2 target, so that nothing
// this file shares with the rest of the program (inline functions of the headers) is compiled
// for a CPU the program may not run on.
#include "emu/gf1/MixKernels.h"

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
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int32_t>(ramp.shift));
    const __m256i step = _mm256_set1_epi32(ramp.step & 0xFFFF); // (step, 0) pairs for pmaddwd
    const __m256i start = _mm256_set1_epi32(ramp.volume);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i volumeMask = _mm256_set1_epi32(0xFFF);
    __m256i frame = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(ramp.phase)),
                                     _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // Gain bits are linear in the attenuated volume (VolumeLaw.h); below 0 the side is muted.
    const __m256i baseLeft = _mm256_set1_epi32(
        static_cast<int32_t>(0x37800000u - (static_cast<uint32_t>(attenuationLeft) << 15)));
    const __m256i baseRight = _mm256_set1_epi32(
        static_cast<int32_t>(0x37800000u - (static_cast<uint32_t>(attenuationRight) << 15)));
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
        constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
        addInto(outLeft + i,
                _mm256_cvttps_epi32(_mm256_round_ps(_mm256_mul_ps(sample, gainLeft), kDown)));
        addInto(outRight + i,
                _mm256_cvttps_epi32(_mm256_round_ps(_mm256_mul_ps(sample, gainRight), kDown)));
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

constexpr MixTable kAvx2Table = {mixSideAvx2, mixRampingAvx2, addConstantAvx2, saturateStereoAvx2};

} // namespace

const MixTable* avx2Table() {
    return &kAvx2Table;
}

#else

const MixTable* avx2Table() {
    return nullptr;
}

#endif

} // namespace gf1::kernels

// The mixing loops and the fetches in AVX2, eight frames a step; the plain loops of
// MixKernels.h define what these compute (and finish some of the runs), the SSE2 fetch loops of
// VoiceKernels.cpp what the fetches compute. Only these functions carry the AVX2 target, so that
// nothing this file shares with the rest of the program (inline functions of the headers) is
// compiled for a CPU the program may not run on.
#include "emu/gf1/MixKernels.h"

#include <algorithm>
#include <utility>

// Only on top of an SSE2 baseline, whose rounding helper (MixKernels.h) the ramps use.
#if defined(__GNUC__) && defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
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

GF1_AVX2 inline void mixBothGroup(const int16_t* samples, __m256i multiplierLeft,
                                  __m256i multiplierRight, __m128i shiftLeft, __m128i shiftRight,
                                  int32_t* outLeft, int32_t* outRight) {
    __m256i sample = load8(samples);
    addInto(outLeft, _mm256_sra_epi32(_mm256_madd_epi16(sample, multiplierLeft), shiftLeft));
    addInto(outRight, _mm256_sra_epi32(_mm256_madd_epi16(sample, multiplierRight), shiftRight));
}

GF1_AVX2 void mixBothAvx2(const int16_t* samples, uint32_t frames, SideVolume left,
                          SideVolume right, int32_t* outLeft, int32_t* outRight) {
    uint32_t i = 0;
    const __m256i multiplierLeft = _mm256_set1_epi32(left.multiplier & 0xFFFF);
    const __m256i multiplierRight = _mm256_set1_epi32(right.multiplier & 0xFFFF);
    const __m128i shiftLeft = _mm_cvtsi32_si128(left.shift);
    const __m128i shiftRight = _mm_cvtsi32_si128(right.shift);
    for (; i + 16 <= frames; i += 16) {
        mixBothGroup(samples + i, multiplierLeft, multiplierRight, shiftLeft, shiftRight,
                     outLeft + i, outRight + i);
        mixBothGroup(samples + i + 8, multiplierLeft, multiplierRight, shiftLeft, shiftRight,
                     outLeft + i + 8, outRight + i + 8);
    }
    if (i + 8 <= frames) {
        mixBothGroup(samples + i, multiplierLeft, multiplierRight, shiftLeft, shiftRight,
                     outLeft + i, outRight + i);
        i += 8;
    }
    mixTail(samples, i, frames, outLeft, outRight,
            [&](const int16_t* from, int32_t* toLeft, int32_t* toRight) GF1_AVX2 {
                mixBothGroup(from, multiplierLeft, multiplierRight, shiftLeft, shiftRight, toLeft,
                             toRight);
            });
}

// The state of a ramping run between groups of eight frames.
struct RampLanes {
    __m256i volume;  // unmasked, lane j at frame i + j
    __m256i advance; // per group, while the shift is at most 3
    __m256i frame;   // phase + i + j, for longer shifts
    __m256i start;
    __m256i step;
    __m128i shift;
    __m256i baseLeft;
    __m256i baseRight;
    __m256i belowLeft;
    __m256i belowRight;
};

// Lane j of a group starting at frame i is heard at v0 + step * ((phase + i + j) >> shift). With
// a shift of at most 3 the group's steps grow by 8 >> shift each group, so the volumes move on
// by a constant. Audible: no volume of the run falls below either side's attenuation.
template <bool Short, bool Audible>
GF1_AVX2 inline void mixRampGroup(RampLanes& lanes, const int16_t* samples, int32_t* outLeft,
                                  int32_t* outRight) {
    __m256 sample = _mm256_cvtepi32_ps(load8(samples));
    __m256i volume;
    if (Short) {
        volume = _mm256_and_si256(lanes.volume, _mm256_set1_epi32(0xFFF));
        lanes.volume = _mm256_add_epi32(lanes.volume, lanes.advance);
    } else {
        // Steps so far stay below 2^15, a valid pmaddwd lane.
        __m256i steps = _mm256_srl_epi32(lanes.frame, lanes.shift);
        volume =
            _mm256_and_si256(_mm256_add_epi32(lanes.start, _mm256_madd_epi16(steps, lanes.step)),
                             _mm256_set1_epi32(0xFFF));
        lanes.frame = _mm256_add_epi32(lanes.frame, _mm256_set1_epi32(8));
    }
    __m256i scaledVolume = _mm256_slli_epi32(volume, 15);
    __m256i gainLeft = _mm256_add_epi32(scaledVolume, lanes.baseLeft);
    __m256i gainRight = _mm256_add_epi32(scaledVolume, lanes.baseRight);
    if (!Audible) {
        gainLeft = _mm256_and_si256(_mm256_cmpgt_epi32(volume, lanes.belowLeft), gainLeft);
        gainRight = _mm256_and_si256(_mm256_cmpgt_epi32(volume, lanes.belowRight), gainRight);
    }
    // The products are exact in a float; converting them rounds them down (RoundingDown),
    // which is the chip's shift.
    addInto(outLeft, _mm256_cvtps_epi32(_mm256_mul_ps(sample, _mm256_castsi256_ps(gainLeft))));
    addInto(outRight, _mm256_cvtps_epi32(_mm256_mul_ps(sample, _mm256_castsi256_ps(gainRight))));
}

template <bool Short, bool Audible>
GF1_AVX2 void mixRampingLanes(RampLanes& lanes, const int16_t* samples, uint32_t frames,
                              int32_t* outLeft, int32_t* outRight) {
    uint32_t i = 0;
    for (; i + 8 <= frames; i += 8)
        mixRampGroup<Short, Audible>(lanes, samples + i, outLeft + i, outRight + i);
    // The tail's unused lanes have samples of 0, whatever their gain.
    mixTail(samples, i, frames, outLeft, outRight,
            [&](const int16_t* from, int32_t* toLeft, int32_t* toRight)
                GF1_AVX2 { mixRampGroup<Short, Audible>(lanes, from, toLeft, toRight); });
}

GF1_AVX2 void mixRampingAvx2(const int16_t* samples, uint32_t frames, const RampRun& ramp,
                             int32_t attenuationLeft, int32_t attenuationRight, int32_t* outLeft,
                             int32_t* outRight) {
    if (frames == 0) return;
    RampLanes lanes;
    lanes.frame = _mm256_add_epi32(_mm256_set1_epi32(int32_t(ramp.phase)),
                                   _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    lanes.start = _mm256_set1_epi32(ramp.volume);
    lanes.step = _mm256_set1_epi32(ramp.step & 0xFFFF); // (step, 0) pairs for pmaddwd
    lanes.shift = _mm_cvtsi32_si128(int32_t(ramp.shift));
    lanes.volume = _mm256_add_epi32(
        lanes.start, _mm256_madd_epi16(_mm256_srl_epi32(lanes.frame, lanes.shift), lanes.step));
    lanes.advance = _mm256_set1_epi32(ramp.step * int32_t(8u >> std::min(ramp.shift, 3u)));
    // Gain bits are linear in the attenuated volume (VolumeLaw.h); below 0 the side is muted.
    lanes.baseLeft = _mm256_set1_epi32(int32_t(0x37800000u - (uint32_t(attenuationLeft) << 15)));
    lanes.baseRight = _mm256_set1_epi32(int32_t(0x37800000u - (uint32_t(attenuationRight) << 15)));
    lanes.belowLeft = _mm256_set1_epi32(attenuationLeft - 1);
    lanes.belowRight = _mm256_set1_epi32(attenuationRight - 1);
    // A run whose volumes do not wrap moves one way, so its ends are its extremes.
    const int32_t last = ramp.volume + ramp.step * int32_t((ramp.phase + frames - 1) >> ramp.shift);
    const bool audible = ramp.volume >= 0 && ramp.volume <= 0xFFF && last >= 0 && last <= 0xFFF &&
                         std::min(ramp.volume, last) >= std::max(attenuationLeft, attenuationRight);
    RoundingDown floorMode;
    if (ramp.shift <= 3) {
        if (audible)
            mixRampingLanes<true, true>(lanes, samples, frames, outLeft, outRight);
        else
            mixRampingLanes<true, false>(lanes, samples, frames, outLeft, outRight);
    } else {
        if (audible)
            mixRampingLanes<false, true>(lanes, samples, frames, outLeft, outRight);
        else
            mixRampingLanes<false, false>(lanes, samples, frames, outLeft, outRight);
    }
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

// Each lane's interpolated sample from its pair and its weight f (0..255): word pairs for 16-bit
// data, the low two bytes of the lane for 8-bit data (8-bit samples count as sample << 8).
template <bool Wide> GF1_AVX2 inline __m256i interpolatePairs(__m256i pairs, __m256i weight) {
    if (Wide) {
        // pmaddwd against (256 - f, 0) and (0, f): the two products, each exact in 32 bits.
        const __m256i full = _mm256_set1_epi32(256);
        __m256i firstPart =
            _mm256_srai_epi32(_mm256_madd_epi16(pairs, _mm256_sub_epi32(full, weight)), 8);
        __m256i secondPart =
            _mm256_srai_epi32(_mm256_madd_epi16(pairs, _mm256_slli_epi32(weight, 16)), 8);
        return _mm256_add_epi32(firstPart, secondPart);
    }
    __m256i firstSample = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 24), 16); // byte << 8
    __m256i second = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 24);
    // The difference fits the low 16 bits of its lane and the weight's high half is 0: pmaddwd
    // gives their product.
    __m256i difference = _mm256_sub_epi32(second, _mm256_srai_epi32(firstSample, 8));
    return _mm256_add_epi32(firstSample, _mm256_madd_epi16(difference, weight));
}

// Eight 32-bit results, exact in 16 bits, stored in order.
GF1_AVX2 inline void store8(int16_t* out, __m256i values) {
    __m256i packed = _mm256_packs_epi32(values, values); // 0-3 0-3 | 4-7 4-7
    packed = _mm256_permute4x64_epi64(packed, 0x08);     // 0-3 4-7 | ...
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

// The fetches without a gather: each 128-bit half of a register holds a chunk of 16 bytes of
// memory with both samples of the frames it serves, and pshufb picks each frame's pair out.

// The largest step (in 1/512 samples) for which a chunk serving `span` frames holds all their
// pairs: the frames' addresses lie at most (511 + (span - 1) * step) >> 9 past the chunk's,
// and the pair at the highest must end inside the 16 bytes.
constexpr int32_t chunkStepLimit(int span, int sampleBytes) {
    const int32_t widest = (16 - 2 * sampleBytes) / sampleBytes;
    return widest * 512 / (span - 1);
}

// 32-bit lanes of byte pairs (8-bit data, zero-extended) or word pairs (16-bit data) of the
// frames whose addresses start at that of frame `base` (0..3) and of frame base + 4, at byte
// scale * a + offset for address a; `at` is the position of frame 0.
template <bool Wide, int Base>
GF1_AVX2 inline __m256i chunkPairs(const uint8_t* memory, uint32_t offset, uint32_t at,
                                   int32_t step, __m256i address) {
    constexpr uint32_t scale = Wide ? 2 : 1;
    const uint32_t low = (at + uint32_t(Base * step)) >> 9;
    const uint32_t high = (at + uint32_t((Base + 4) * step)) >> 9;
    __m256i chunk = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + (scale * low + offset)))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + (scale * high + offset))), 1);
    __m256i relative = _mm256_sub_epi32(address, _mm256_shuffle_epi32(address, Base * 0x55));
    if (Wide) relative = _mm256_add_epi32(relative, relative);
    // The low byte of each lane's relative address to all four bytes (16-bit) or the low two
    // (8-bit, the others zeroed), then each byte's place within the pair.
    const __m256i spread =
        Wide ? _mm256_setr_epi32(0x00000000, 0x04040404, 0x08080808, 0x0C0C0C0C, 0x00000000,
                                 0x04040404, 0x08080808, 0x0C0C0C0C)
             : _mm256_setr_epi32(int32_t(0x80800000), int32_t(0x80800404), int32_t(0x80800808),
                                 int32_t(0x80800C0C), int32_t(0x80800000), int32_t(0x80800404),
                                 int32_t(0x80800808), int32_t(0x80800C0C));
    const __m256i within = _mm256_set1_epi32(Wide ? 0x03020100 : 0x00000100);
    __m256i index = _mm256_add_epi8(_mm256_shuffle_epi8(relative, spread), within);
    return _mm256_shuffle_epi8(chunk, index);
}

// Each frame's pair, from two chunks a group (frames 0-3 and 4-7) or four (0-1, 2-3, 4-5,
// 6-7). A chunk starts at the lowest address of its frames: the first frame's forward, the
// last's backward.
template <bool Wide, int Chunks, bool Backward>
GF1_AVX2 inline __m256i shuffledPairs(const uint8_t* memory, uint32_t offset, uint32_t at,
                                      int32_t step, __m256i address) {
    constexpr int lowestOfFour = Backward ? 3 : 0;
    if (Chunks == 2) return chunkPairs<Wide, lowestOfFour>(memory, offset, at, step, address);
    constexpr int firstPair = Backward ? 1 : 0;
    constexpr int secondPair = Backward ? 3 : 2;
    __m256i first = chunkPairs<Wide, firstPair>(memory, offset, at, step, address);
    __m256i second = chunkPairs<Wide, secondPair>(memory, offset, at, step, address);
    return _mm256_blend_epi32(first, second, 0xCC); // lanes 2, 3, 6 and 7 from the second
}

template <bool Wide, int Chunks, bool Backward>
GF1_AVX2 void fetchShuffled(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
                            uint32_t frames, int16_t* out) {
    const __m256i advance = _mm256_set1_epi32(8 * step);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    __m256i lanes = lanePositions(position, step);
    uint32_t at = position;
    for (uint32_t i = 0; i < frames; i += 8) {
        __m256i address = _mm256_srli_epi32(lanes, 9);
        __m256i pairs = shuffledPairs<Wide, Chunks, Backward>(memory, offset, at, step, address);
        __m256i weight = _mm256_and_si256(_mm256_srli_epi32(lanes, 1), byteMask);
        store8(out + i, interpolatePairs<Wide>(pairs, weight));
        lanes = _mm256_add_epi32(lanes, advance);
        at += uint32_t(8 * step);
    }
}

// The 16-byte loads of a run reach up to 15 bytes past the chunk at the highest address.
inline bool loadsInside(uint32_t position, int32_t step, uint32_t frames, uint32_t scale,
                        uint32_t offset) {
    const uint32_t computed = (frames + 7) / 8 * 8;
    const uint32_t last = position + (computed - 1) * uint32_t(step);
    const uint32_t highest = (step < 0 ? position : last) >> 9;
    return uint64_t{scale * highest + offset} + 15 <= 0x100000;
}

template <bool Wide>
GF1_AVX2 bool fetchShuffledRun(const uint8_t* memory, uint32_t offset, uint32_t position,
                               int32_t step, uint32_t frames, int16_t* out) {
    constexpr int bytes = Wide ? 2 : 1;
    const int32_t size = step < 0 ? -step : step;
    if (frames == 0 || size > chunkStepLimit(2, bytes)) return false;
    if (!loadsInside(position, step, frames, uint32_t(bytes), offset)) return false;
    const bool two = size <= chunkStepLimit(4, bytes); // two chunks of four frames each
    if (step < 0) {
        if (two)
            fetchShuffled<Wide, 2, true>(memory, offset, position, step, frames, out);
        else
            fetchShuffled<Wide, 4, true>(memory, offset, position, step, frames, out);
    } else {
        if (two)
            fetchShuffled<Wide, 2, false>(memory, offset, position, step, frames, out);
        else
            fetchShuffled<Wide, 4, false>(memory, offset, position, step, frames, out);
    }
    return true;
}

GF1_AVX2 bool fetchRun8Avx2(const uint8_t* memory, uint32_t position, int32_t step, uint32_t frames,
                            int16_t* out) {
    // Steps too long for four chunks a group are left to the SSE2 loop.
    return fetchShuffledRun<false>(memory, 0, position, step, frames, out);
}

GF1_AVX2 bool fetchRun16Avx2(const uint8_t* memory, uint32_t offset, uint32_t position,
                             int32_t step, uint32_t frames, int16_t* out) {
    if (frames == 0) return false;
    if (fetchShuffledRun<true>(memory, offset, position, step, frames, out)) return true;
    const int* base = reinterpret_cast<const int*>(memory);
    const __m256i advance = _mm256_set1_epi32(8 * step);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i offsetLanes = _mm256_set1_epi32(int32_t(offset));
    __m256i lanes = lanePositions(position, step);
    for (uint32_t i = 0; i < frames; i += 8) {
        // The word pair s[a], s[a + 1] at byte 2a + offset, inside the region's bank.
        __m256i byteAddress =
            _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(lanes, 9), 1), offsetLanes);
        __m256i pairs = _mm256_i32gather_epi32(base, byteAddress, 1);
        __m256i weight = _mm256_and_si256(_mm256_srli_epi32(lanes, 1), byteMask);
        store8(out + i, interpolatePairs<true>(pairs, weight));
        lanes = _mm256_add_epi32(lanes, advance);
    }
    return true;
}

// The loop fetches: the lanes wrap as LoopWrap and BidiWrap of VoiceKernels.cpp make them, so
// their addresses are in no order and each pair comes by a gather.

// A loop that does not turn: a lane past its limit comes back by the loop's length, as often as
// it takes.
template <bool Backward> class LoopLanes {
public:
    GF1_AVX2 explicit LoopLanes(const LoopRun& loop)
        : limit_(_mm256_set1_epi32(int32_t(Backward ? loop.start : loop.end))),
          length_(_mm256_set1_epi32(int32_t(loop.end - loop.start))) {}
    // Positions stay within +-2^30, so the signed compares are exact.
    GF1_AVX2 __m256i wrap(__m256i lane) const {
        for (__m256i passed = beyond(lane); !_mm256_testz_si256(passed, passed);
             passed = beyond(lane)) {
            __m256i back = _mm256_and_si256(passed, length_);
            lane = Backward ? _mm256_add_epi32(lane, back) : _mm256_sub_epi32(lane, back);
        }
        return lane;
    }
    GF1_AVX2 __m256i at(__m256i lane) const { return lane; }

private:
    GF1_AVX2 __m256i beyond(__m256i lane) const {
        return Backward ? _mm256_cmpgt_epi32(limit_, lane) : _mm256_cmpgt_epi32(lane, limit_);
    }
    __m256i limit_;
    __m256i length_;
};

// A bidirectional loop, unfolded: lane d in [-L, L) is the position end - |d|.
class BidiLanes {
public:
    GF1_AVX2 explicit BidiLanes(const LoopRun& loop)
        : end_(_mm256_set1_epi32(int32_t(loop.end))),
          last_(_mm256_set1_epi32(int32_t(loop.end - loop.start - 1))),
          turn_(_mm256_set1_epi32(int32_t(2 * (loop.end - loop.start)))) {}
    GF1_AVX2 __m256i wrap(__m256i lane) const {
        for (__m256i passed = _mm256_cmpgt_epi32(lane, last_); !_mm256_testz_si256(passed, passed);
             passed = _mm256_cmpgt_epi32(lane, last_))
            lane = _mm256_sub_epi32(lane, _mm256_and_si256(passed, turn_));
        return lane;
    }
    GF1_AVX2 __m256i at(__m256i lane) const {
        return _mm256_sub_epi32(end_, _mm256_abs_epi32(lane));
    }

private:
    __m256i end_;
    __m256i last_;
    __m256i turn_;
};

template <bool Wide, typename Lanes>
GF1_AVX2 void fetchWrapped(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
                           uint32_t frames, int16_t* out, const Lanes& wrap) {
    const int* base = reinterpret_cast<const int*>(memory);
    const __m256i advance = _mm256_set1_epi32(8 * step);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i offsetLanes = _mm256_set1_epi32(int32_t(offset));
    __m256i lanes = wrap.wrap(lanePositions(position, step));
    for (uint32_t i = 0; i < frames; i += 8) {
        __m256i at = wrap.at(lanes);
        __m256i address = _mm256_srli_epi32(at, 9);
        __m256i weight = _mm256_and_si256(_mm256_srli_epi32(at, 1), byteMask);
        // 16-bit: the word pair s[a], s[a + 1] at byte 2a + offset, inside the region's bank;
        // 8-bit: bytes a to a + 3, of which the low two are s[a] and s[a + 1].
        __m256i pairs =
            Wide ? _mm256_i32gather_epi32(
                       base, _mm256_add_epi32(_mm256_slli_epi32(address, 1), offsetLanes), 1)
                 : _mm256_i32gather_epi32(base, address, 1);
        store8(out + i, interpolatePairs<Wide>(pairs, weight));
        lanes = wrap.wrap(_mm256_add_epi32(lanes, advance));
    }
}

// An 8-bit gather reads two bytes past the pair, which must stay inside the memory and its
// guard byte; no lane's address passes the loop's end.
inline bool gathersInside(bool data16, const LoopRun& loop) {
    return data16 || (loop.end >> 9) + 3 <= 0x100000;
}

GF1_AVX2 bool fetchLoopAvx2(const uint8_t* memory, bool data16, uint32_t offset, uint32_t position,
                            int32_t step, const LoopRun& loop, uint32_t frames, int16_t* out) {
    if (frames == 0 || !gathersInside(data16, loop)) return false;
    if (step < 0) {
        if (data16)
            fetchWrapped<true>(memory, offset, position, step, frames, out, LoopLanes<true>(loop));
        else
            fetchWrapped<false>(memory, offset, position, step, frames, out, LoopLanes<true>(loop));
    } else {
        if (data16)
            fetchWrapped<true>(memory, offset, position, step, frames, out, LoopLanes<false>(loop));
        else
            fetchWrapped<false>(memory, offset, position, step, frames, out,
                                LoopLanes<false>(loop));
    }
    return true;
}

GF1_AVX2 bool fetchBidiAvx2(const uint8_t* memory, bool data16, uint32_t offset, int32_t unfolded,
                            uint32_t increment, const LoopRun& loop, uint32_t frames,
                            int16_t* out) {
    if (frames == 0 || !gathersInside(data16, loop)) return false;
    if (data16)
        fetchWrapped<true>(memory, offset, uint32_t(unfolded), int32_t(increment), frames, out,
                           BidiLanes(loop));
    else
        fetchWrapped<false>(memory, offset, uint32_t(unfolded), int32_t(increment), frames, out,
                            BidiLanes(loop));
    return true;
}

constexpr MixTable AVX2_TABLE = {mixSideAvx2,     mixBothAvx2,        mixRampingAvx2,
                                 addConstantAvx2, saturateStereoAvx2, fetchRun8Avx2,
                                 fetchRun16Avx2,  fetchLoopAvx2,      fetchBidiAvx2};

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

// The voice engine's inner loops. Each SSE2 loop does eight (or four) frames at a time; the
// plain loops are the definition of what they compute. The mixing loops and most fetches also
// come in AVX2 (VoiceKernelsAvx2.cpp), chosen at run time where the CPU has it.
#include "emu/gf1/VoiceKernels.h"

#include "emu/CpuFeatures.h"
#include "emu/gf1/Interpolation.h"
#include "emu/gf1/MixKernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace gf1 {

namespace {

#if defined(__SSE2__)
inline uint16_t load16(const uint8_t* at) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline int32_t load32(const uint8_t* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline __m128i lanePositions(uint32_t position, int32_t step) {
    uint32_t s = uint32_t(step);
    return _mm_setr_epi32(int32_t(position), int32_t(position + s), int32_t(position + 2 * s),
                          int32_t(position + 3 * s));
}
#endif

} // namespace

namespace {

const kernels::MixTable& mixTable();

// A wrap brings lanes back after they move on (operator()) and says where a lane is (at). Here,
// a run inside no loop, the lanes are the positions and move on untouched.
struct NoWrap {
    uint32_t operator()(uint32_t position) const { return position; }
    uint32_t at(uint32_t position) const { return position; }
#if defined(__SSE2__)
    __m128i operator()(__m128i position) const {
        return position;
    }
    __m128i at(__m128i position) const {
        return position;
    }
#endif
};

// A loop that does not turn: a position past its limit comes back by the loop's length, as the
// chip's end test does once a frame. A group of eight frames may pass the limit more than once.
template <bool Backward> class LoopWrap {
public:
    explicit LoopWrap(const LoopRun& loop)
        : limit_(Backward ? loop.start : loop.end), length_(loop.end - loop.start)
#if defined(__SSE2__)
          ,
          limitLanes_(_mm_set1_epi32(int32_t(limit_))),
          lengthLanes_(_mm_set1_epi32(int32_t(length_)))
#endif
    {
    }

    uint32_t operator()(uint32_t position) const {
        if (Backward) return position < limit_ ? position + length_ : position;
        return position > limit_ ? position - length_ : position;
    }
    uint32_t at(uint32_t position) const {
        return position;
    }
#if defined(__SSE2__)
    __m128i operator()(__m128i position) const {
        // Positions stay within +-2^30, so the signed compares are exact.
        for (__m128i passed = beyond(position); _mm_movemask_epi8(passed) != 0;
             passed = beyond(position)) {
            __m128i back = _mm_and_si128(passed, lengthLanes_);
            position = Backward ? _mm_add_epi32(position, back) : _mm_sub_epi32(position, back);
        }
        return position;
    }
    __m128i at(__m128i position) const {
        return position;
    }
#endif

private:
#if defined(__SSE2__)
    __m128i beyond(__m128i position) const {
        return Backward ? _mm_cmpgt_epi32(limitLanes_, position)
                        : _mm_cmpgt_epi32(position, limitLanes_);
    }
#endif
    uint32_t limit_;
    uint32_t length_;
#if defined(__SSE2__)
    __m128i limitLanes_;
    __m128i lengthLanes_;
#endif
};

// A bidirectional loop, unfolded: a lane d in [-L, L) (L the loop's length) stands for the
// position end - |d|, moving forward while d <= 0. Reflecting at either limit is then d moving on
// by the step and wrapping by 2L.
class BidiWrap {
public:
    explicit BidiWrap(const LoopRun& loop)
        : end_(loop.end), length_(loop.end - loop.start)
#if defined(__SSE2__)
          ,
          endLanes_(_mm_set1_epi32(int32_t(end_))),
          lastLanes_(_mm_set1_epi32(int32_t(length_ - 1))),
          turnLanes_(_mm_set1_epi32(int32_t(2 * length_)))
#endif
    {
    }

    uint32_t operator()(uint32_t lane) const {
        return int32_t(lane) >= int32_t(length_) ? lane - 2 * length_ : lane;
    }
    uint32_t at(uint32_t lane) const {
        int32_t d = int32_t(lane);
        return end_ - uint32_t(d < 0 ? -d : d);
    }
#if defined(__SSE2__)
    __m128i operator()(__m128i lane) const {
        for (__m128i passed = _mm_cmpgt_epi32(lane, lastLanes_); _mm_movemask_epi8(passed) != 0;
             passed = _mm_cmpgt_epi32(lane, lastLanes_))
            lane = _mm_sub_epi32(lane, _mm_and_si128(passed, turnLanes_));
        return lane;
    }
    __m128i at(__m128i lane) const {
        __m128i sign = _mm_srai_epi32(lane, 31);
        return _mm_sub_epi32(endLanes_, _mm_sub_epi32(_mm_xor_si128(lane, sign), sign));
    }
#endif

private:
    uint32_t end_;
    uint32_t length_;
#if defined(__SSE2__)
    __m128i endLanes_;
    __m128i lastLanes_;
    __m128i turnLanes_;
#endif
};

template <typename Wrap>
void fetch8(const uint8_t* memory, uint32_t position, int32_t step, uint32_t frames, int16_t* out,
            const Wrap& wrap) {
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128i low = lanePositions(position, step);
    __m128i high = wrap(_mm_add_epi32(low, _mm_set1_epi32(4 * step)));
    low = wrap(low);
    const __m128i advance = _mm_set1_epi32(8 * step);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    for (; i < frames; i += FETCH_GROUP) {
        __m128i lowAt = wrap.at(low);
        __m128i highAt = wrap.at(high);
        alignas(16) uint32_t address[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(address), _mm_srli_epi32(lowAt, 9));
        _mm_store_si128(reinterpret_cast<__m128i*>(address + 4), _mm_srli_epi32(highAt, 9));
        __m128i weight = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lowAt, 1), byteMask),
                                         _mm_and_si128(_mm_srli_epi32(highAt, 1), byteMask));
        // Each lane gets the byte pair s[a], s[a + 1] in one little-endian word.
        auto pair = [&](int lane) { return int16_t(load16(memory + address[lane])); };
        __m128i pairs =
            _mm_set_epi16(pair(7), pair(6), pair(5), pair(4), pair(3), pair(2), pair(1), pair(0));
        __m128i first = _mm_slli_epi16(pairs, 8); // s[a] = byte << 8
        __m128i difference = _mm_sub_epi16(_mm_srai_epi16(pairs, 8), _mm_srai_epi16(first, 8));
        // The product may leave 16 bits but the sum never does: wrapping 16-bit sums are exact.
        __m128i sample = _mm_add_epi16(first, _mm_mullo_epi16(difference, weight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sample);
        low = wrap(_mm_add_epi32(low, advance));
        high = wrap(_mm_add_epi32(high, advance));
    }
#endif
    // The SSE2 loop leaves no frames over, so this loop starts at frame 0.
    for (uint32_t lane = position; i < frames; ++i, lane = wrap(lane + uint32_t(step))) {
        uint32_t at = wrap.at(lane);
        uint32_t address = at >> 9;
        out[i] = int16_t(mix8(int8_t(memory[address]), int8_t(memory[address + 1]), weightOf(at)));
    }
}

template <typename Wrap>
void fetch16(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
             uint32_t frames, int16_t* out, const Wrap& wrap) {
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128i low = lanePositions(position, step);
    __m128i high = wrap(_mm_add_epi32(low, _mm_set1_epi32(4 * step)));
    low = wrap(low);
    const __m128i advance = _mm_set1_epi32(8 * step);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i full = _mm_set1_epi32(256);
    for (; i < frames; i += FETCH_GROUP) {
        __m128i lowAt = wrap.at(low);
        __m128i highAt = wrap.at(high);
        alignas(16) uint32_t address[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(address), _mm_srli_epi32(lowAt, 9));
        _mm_store_si128(reinterpret_cast<__m128i*>(address + 4), _mm_srli_epi32(highAt, 9));
        __m128i sums[2];
        for (int half = 0; half < 2; ++half) {
            const uint32_t* a = address + 4 * half;
            // Each 32-bit lane holds the words s[a] (low) and s[a + 1] (high).
            __m128i pairs = _mm_setr_epi32(
                load32(memory + (2 * a[0] + offset)), load32(memory + (2 * a[1] + offset)),
                load32(memory + (2 * a[2] + offset)), load32(memory + (2 * a[3] + offset)));
            __m128i weight = _mm_and_si128(_mm_srli_epi32(half ? highAt : lowAt, 1), byteMask);
            // pmaddwd against (256 - f, 0) and (0, f): the two products, each exact in 32 bits.
            __m128i firstPart =
                _mm_srai_epi32(_mm_madd_epi16(pairs, _mm_sub_epi32(full, weight)), 8);
            __m128i secondPart =
                _mm_srai_epi32(_mm_madd_epi16(pairs, _mm_slli_epi32(weight, 16)), 8);
            sums[half] = _mm_add_epi32(firstPart, secondPart);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(sums[0], sums[1]));
        low = wrap(_mm_add_epi32(low, advance));
        high = wrap(_mm_add_epi32(high, advance));
    }
#endif
    // The SSE2 loop leaves no frames over, so this loop starts at frame 0.
    for (uint32_t lane = position; i < frames; ++i, lane = wrap(lane + uint32_t(step))) {
        uint32_t at = wrap.at(lane);
        int16_t words[2];
        std::memcpy(words, memory + (2 * (at >> 9) + offset), sizeof words);
        out[i] = int16_t(mix16(words[0], words[1], weightOf(at)));
    }
}

} // namespace

void fetchRun8(const uint8_t* memory, uint32_t position, int32_t step, uint32_t frames,
               int16_t* out) {
    const kernels::MixTable& table = mixTable();
    if (table.fetchRun8 != nullptr && table.fetchRun8(memory, position, step, frames, out)) return;
    fetch8(memory, position, step, frames, out, NoWrap{});
}

void fetchRun16(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
                uint32_t frames, int16_t* out) {
    const kernels::MixTable& table = mixTable();
    if (table.fetchRun16 != nullptr &&
        table.fetchRun16(memory, offset, position, step, frames, out))
        return;
    fetch16(memory, offset, position, step, frames, out, NoWrap{});
}

void fetchLoop8(const uint8_t* memory, uint32_t position, int32_t step, const LoopRun& loop,
                uint32_t frames, int16_t* out) {
    const kernels::MixTable& table = mixTable();
    if (table.fetchLoop != nullptr &&
        table.fetchLoop(memory, false, 0, position, step, loop, frames, out))
        return;
    if (step < 0) return fetch8(memory, position, step, frames, out, LoopWrap<true>(loop));
    fetch8(memory, position, step, frames, out, LoopWrap<false>(loop));
}

void fetchLoop16(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
                 const LoopRun& loop, uint32_t frames, int16_t* out) {
    const kernels::MixTable& table = mixTable();
    if (table.fetchLoop != nullptr &&
        table.fetchLoop(memory, true, offset, position, step, loop, frames, out))
        return;
    if (step < 0) return fetch16(memory, offset, position, step, frames, out, LoopWrap<true>(loop));
    fetch16(memory, offset, position, step, frames, out, LoopWrap<false>(loop));
}

void fetchBidi8(const uint8_t* memory, int32_t unfolded, uint32_t increment, const LoopRun& loop,
                uint32_t frames, int16_t* out) {
    const kernels::MixTable& table = mixTable();
    if (table.fetchBidi != nullptr &&
        table.fetchBidi(memory, false, 0, unfolded, increment, loop, frames, out))
        return;
    fetch8(memory, uint32_t(unfolded), int32_t(increment), frames, out, BidiWrap(loop));
}

void fetchBidi16(const uint8_t* memory, uint32_t offset, int32_t unfolded, uint32_t increment,
                 const LoopRun& loop, uint32_t frames, int16_t* out) {
    const kernels::MixTable& table = mixTable();
    if (table.fetchBidi != nullptr &&
        table.fetchBidi(memory, true, offset, unfolded, increment, loop, frames, out))
        return;
    fetch16(memory, offset, uint32_t(unfolded), int32_t(increment), frames, out, BidiWrap(loop));
}

namespace {

using namespace kernels;

void mixSideSse2(const int16_t* samples, uint32_t frames, SideVolume side, int32_t* out) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i multiplier = _mm_set1_epi16(side.multiplier);
    const __m128i shift = _mm_cvtsi32_si128(side.shift);
    for (; i + 8 <= frames; i += 8) {
        __m128i sample = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        // The full 32-bit products from their low and high halves.
        __m128i productLow = _mm_mullo_epi16(sample, multiplier);
        __m128i productHigh = _mm_mulhi_epi16(sample, multiplier);
        __m128i first = _mm_sra_epi32(_mm_unpacklo_epi16(productLow, productHigh), shift);
        __m128i second = _mm_sra_epi32(_mm_unpackhi_epi16(productLow, productHigh), shift);
        __m128i* at = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), first));
        _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), second));
    }
#endif
    mixSideFrom(i, samples, frames, side, out);
}

void mixBothSse2(const int16_t* samples, uint32_t frames, SideVolume left, SideVolume right,
                 int32_t* outLeft, int32_t* outRight) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i multiplierLeft = _mm_set1_epi16(left.multiplier);
    const __m128i multiplierRight = _mm_set1_epi16(right.multiplier);
    const __m128i shiftLeft = _mm_cvtsi32_si128(left.shift);
    const __m128i shiftRight = _mm_cvtsi32_si128(right.shift);
    auto mixInto = [](__m128i sample, __m128i multiplier, __m128i shift, int32_t* out) {
        // The full 32-bit products from their low and high halves.
        __m128i productLow = _mm_mullo_epi16(sample, multiplier);
        __m128i productHigh = _mm_mulhi_epi16(sample, multiplier);
        __m128i first = _mm_sra_epi32(_mm_unpacklo_epi16(productLow, productHigh), shift);
        __m128i second = _mm_sra_epi32(_mm_unpackhi_epi16(productLow, productHigh), shift);
        __m128i* at = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), first));
        _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), second));
    };
    auto group = [&](const int16_t* from, int32_t* toLeft, int32_t* toRight) {
        __m128i sample = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        mixInto(sample, multiplierLeft, shiftLeft, toLeft);
        mixInto(sample, multiplierRight, shiftRight, toRight);
    };
    for (; i + 8 <= frames; i += 8)
        group(samples + i, outLeft + i, outRight + i);
    mixTail(samples, i, frames, outLeft, outRight, group);
#else
    mixSideFrom(i, samples, frames, left, outLeft);
    mixSideFrom(i, samples, frames, right, outRight);
#endif
}

#if defined(__SSE2__)
// The state of a ramping run between groups of eight frames, as in the AVX2 loop: lane j of
// the group at frame i is heard at v0 + step * ((phase + i + j) >> shift), and with a shift of
// at most 3 the volumes of a group move on by a constant.
struct RampQuads {
    __m128i low;     // unmasked volumes of frames i to i + 3, while the shift is at most 3
    __m128i high;    // frames i + 4 to i + 7
    __m128i advance; // per group
    __m128i frame;   // phase + i + j, for longer shifts
    __m128i start;
    __m128i step;
    __m128i shift;
    __m128i baseLeft;
    __m128i baseRight;
    __m128i belowLeft;
    __m128i belowRight;
};

// Four frames at the given (masked) volumes; Audible: none of them is muted on either side.
template <bool Audible>
inline void mixRampFour(const RampQuads& q, __m128i volume, __m128 sample, int32_t* outLeft,
                        int32_t* outRight) {
    __m128i scaledVolume = _mm_slli_epi32(volume, 15);
    __m128i gainLeft = _mm_add_epi32(scaledVolume, q.baseLeft);
    __m128i gainRight = _mm_add_epi32(scaledVolume, q.baseRight);
    if (!Audible) {
        gainLeft = _mm_and_si128(_mm_cmpgt_epi32(volume, q.belowLeft), gainLeft);
        gainRight = _mm_and_si128(_mm_cmpgt_epi32(volume, q.belowRight), gainRight);
    }
    __m128i* left = reinterpret_cast<__m128i*>(outLeft);
    __m128i* right = reinterpret_cast<__m128i*>(outRight);
    _mm_storeu_si128(left,
                     _mm_add_epi32(_mm_loadu_si128(left),
                                   floorToInt32(_mm_mul_ps(sample, _mm_castsi128_ps(gainLeft)))));
    _mm_storeu_si128(right,
                     _mm_add_epi32(_mm_loadu_si128(right),
                                   floorToInt32(_mm_mul_ps(sample, _mm_castsi128_ps(gainRight)))));
}

template <bool Short> inline __m128i nextVolumes(RampQuads& q, __m128i& shortVolume) {
    const __m128i volumeMask = _mm_set1_epi32(0xFFF);
    if (Short) {
        __m128i volume = _mm_and_si128(shortVolume, volumeMask);
        shortVolume = _mm_add_epi32(shortVolume, q.advance);
        return volume;
    }
    // Steps so far stay below 2^15, a valid pmaddwd lane.
    __m128i steps = _mm_srl_epi32(q.frame, q.shift);
    q.frame = _mm_add_epi32(q.frame, _mm_set1_epi32(4));
    return _mm_and_si128(_mm_add_epi32(q.start, _mm_madd_epi16(steps, q.step)), volumeMask);
}

template <bool Short, bool Audible>
void mixRampingQuads(RampQuads& q, const int16_t* samples, uint32_t frames, int32_t* outLeft,
                     int32_t* outRight) {
    auto group = [&](const int16_t* from, int32_t* left, int32_t* right) {
        __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128 first = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16));
        __m128 second = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16));
        __m128i low = nextVolumes<Short>(q, q.low);
        mixRampFour<Audible>(q, low, first, left, right);
        __m128i high = nextVolumes<Short>(q, q.high);
        mixRampFour<Audible>(q, high, second, left + 4, right + 4);
    };
    uint32_t i = 0;
    for (; i + 8 <= frames; i += 8)
        group(samples + i, outLeft + i, outRight + i);
    // The tail's unused lanes have samples of 0, whatever their gain.
    mixTail(samples, i, frames, outLeft, outRight, group);
}
#endif

void mixRampingSse2(const int16_t* samples, uint32_t frames, const RampRun& ramp,
                    int32_t attenuationLeft, int32_t attenuationRight, int32_t* outLeft,
                    int32_t* outRight) {
#if defined(__SSE2__)
    if (frames == 0) return;
    RampQuads q;
    q.frame = _mm_setr_epi32(int32_t(ramp.phase), int32_t(ramp.phase + 1), int32_t(ramp.phase + 2),
                             int32_t(ramp.phase + 3));
    q.start = _mm_set1_epi32(ramp.volume);
    q.step = _mm_set1_epi32(ramp.step & 0xFFFF); // (step, 0) pairs for pmaddwd
    q.shift = _mm_cvtsi32_si128(int32_t(ramp.shift));
    q.low = _mm_add_epi32(q.start, _mm_madd_epi16(_mm_srl_epi32(q.frame, q.shift), q.step));
    q.high = _mm_add_epi32(
        q.start,
        _mm_madd_epi16(_mm_srl_epi32(_mm_add_epi32(q.frame, _mm_set1_epi32(4)), q.shift), q.step));
    q.advance = _mm_set1_epi32(ramp.step * int32_t(8u >> std::min(ramp.shift, 3u)));
    // Gain bits are linear in the attenuated volume (VolumeLaw.h); below 0 the side is muted.
    q.baseLeft = _mm_set1_epi32(int32_t(0x37800000u - (uint32_t(attenuationLeft) << 15)));
    q.baseRight = _mm_set1_epi32(int32_t(0x37800000u - (uint32_t(attenuationRight) << 15)));
    q.belowLeft = _mm_set1_epi32(attenuationLeft - 1);
    q.belowRight = _mm_set1_epi32(attenuationRight - 1);
    // A run whose volumes do not wrap moves one way, so its ends are its extremes.
    const int32_t last = ramp.volume + ramp.step * int32_t((ramp.phase + frames - 1) >> ramp.shift);
    const bool audible = ramp.volume >= 0 && ramp.volume <= 0xFFF && last >= 0 && last <= 0xFFF &&
                         std::min(ramp.volume, last) >= std::max(attenuationLeft, attenuationRight);
    RoundingDown floorMode; // the products are exact; converting them then floors them
    if (ramp.shift <= 3) {
        if (audible)
            mixRampingQuads<true, true>(q, samples, frames, outLeft, outRight);
        else
            mixRampingQuads<true, false>(q, samples, frames, outLeft, outRight);
    } else {
        if (audible)
            mixRampingQuads<false, true>(q, samples, frames, outLeft, outRight);
        else
            mixRampingQuads<false, false>(q, samples, frames, outLeft, outRight);
    }
#else
    mixRampingFrom(0, samples, frames, ramp, attenuationLeft, attenuationRight, outLeft, outRight);
#endif
}

void addConstantSse2(int32_t value, uint32_t frames, int32_t* out) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i add = _mm_set1_epi32(value);
    for (; i + 4 <= frames; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), add));
    }
#endif
    addConstantFrom(i, value, frames, out);
}

void saturateStereoSse2(const int32_t* left, const int32_t* right, uint32_t frames, int16_t* out) {
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= frames; i += 4) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i));
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i));
        // packssdw saturates, exactly the DAC's clamp.
        __m128i stereo = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), stereo);
    }
#endif
    saturateStereoFrom(i, left, right, frames, out);
}

constexpr MixTable SSE2_TABLE = {
    mixSideSse2, mixBothSse2, mixRampingSse2, addConstantSse2, saturateStereoSse2,
    nullptr,     nullptr,     nullptr,        nullptr};

const MixTable* tableOf(KernelSet set) {
    if (set == KernelSet::Avx2) return cpuHasAvx2() ? avx2Table() : nullptr;
    return &SSE2_TABLE;
}

KernelSet bestKernelSet() {
    return tableOf(KernelSet::Avx2) != nullptr ? KernelSet::Avx2 : KernelSet::Sse2;
}

struct Active {
    std::atomic<KernelSet> set{bestKernelSet()};
    std::atomic<const MixTable*> table{tableOf(set.load())};
};

// Set up on first use, so that no static initialisation order matters.
Active& active() {
    static Active kernels;
    return kernels;
}

const MixTable& mixTable() {
    return *active().table.load(std::memory_order_relaxed);
}

} // namespace

KernelSet kernelSet() {
    return active().set.load(std::memory_order_relaxed);
}

bool useKernelSet(KernelSet set) {
    const MixTable* table = tableOf(set);
    if (table == nullptr) return false;
    active().table.store(table, std::memory_order_relaxed);
    active().set.store(set, std::memory_order_relaxed);
    return true;
}

const char* kernelSetName(KernelSet set) {
#if defined(__SSE2__)
    return set == KernelSet::Avx2 ? "AVX2" : "SSE2";
#else
    return set == KernelSet::Avx2 ? "AVX2" : "plain";
#endif
}

void mixSteady(const int16_t* samples, uint32_t frames, SideVolume left, SideVolume right,
               int32_t* outLeft, int32_t* outRight) {
    const MixTable& table = mixTable();
    if (left.audible && right.audible)
        return table.mixBoth(samples, frames, left, right, outLeft, outRight);
    if (left.audible) table.mixSide(samples, frames, left, outLeft);
    if (right.audible) table.mixSide(samples, frames, right, outRight);
}

void mixRamping(const int16_t* samples, uint32_t frames, const RampRun& ramp,
                int32_t attenuationLeft, int32_t attenuationRight, int32_t* outLeft,
                int32_t* outRight) {
    mixTable().mixRamping(samples, frames, ramp, attenuationLeft, attenuationRight, outLeft,
                          outRight);
}

void addConstant(int32_t value, uint32_t frames, int32_t* out) {
    if (value == 0) return;
    mixTable().addConstant(value, frames, out);
}

void saturateStereo(const int32_t* left, const int32_t* right, uint32_t frames, int16_t* out) {
    mixTable().saturateStereo(left, right, frames, out);
}

} // namespace gf1

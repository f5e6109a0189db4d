// The inner loops of the voice engine: fetching interpolated samples along a run of frames and
// mixing a run into the accumulators. SSE2 (every x86-64) where the target has it, plain loops
// elsewhere, and the mixing and most fetches also in AVX2 where the CPU has it; all compute the
// same integers.
#pragma once

#include "emu/gf1/VolumeLaw.h"

#include <cstdint>

namespace gf1 {

// The instruction set of the mixing loops: the best the CPU runs, unless a test or a benchmark
// chose another. The choice holds for the whole process; make it while no card renders.
enum class KernelSet { Sse2, Avx2 };
KernelSet kernelSet();
// False, and nothing changed, when this CPU or build lacks the set.
bool useKernelSet(KernelSet set);
const char* kernelSetName(KernelSet set);

// The fetch loops work in groups of this many frames.
inline constexpr uint32_t FETCH_GROUP = 8;

// Interpolated 8-bit samples at position, position + step, ...; `out` gets the frames rounded up
// to a multiple of 8, and the whole of that must not wrap the 29-bit accumulator. `memory`
// carries the guard byte after 0xFFFFF.
void fetchRun8(const uint8_t* memory, uint32_t position, int32_t step, uint32_t frames,
               int16_t* out);

// The same for 16-bit samples inside one 128 K-word region (again for the frames rounded up to
// a multiple of 8), where the byte of word a is 2 * a + offset (modulo 2^32).
void fetchRun16(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
                uint32_t frames, int16_t* out);

// A loop that does not turn, in 20.9 positions: each frame a position past `end` comes back by
// end - start, one below `start` forward by as much (the chip's end test, once a frame).
struct LoopRun {
    uint32_t start;
    uint32_t end;
};

// fetchRun8 and fetchRun16 across any number of turns of such a loop: the position starts inside
// [start, end], the step is at most the loop's length and no position leaves 0..2^29 - 1.
void fetchLoop8(const uint8_t* memory, uint32_t position, int32_t step, const LoopRun& loop,
                uint32_t frames, int16_t* out);
void fetchLoop16(const uint8_t* memory, uint32_t offset, uint32_t position, int32_t step,
                 const LoopRun& loop, uint32_t frames, int16_t* out);

// The same across the turns of a bidirectional loop, whose state is unfolded: d in [-L, L) for a
// loop of length L is the position end - |d|, moving forward while d <= 0, and d grows by the
// increment each frame, wrapping by 2L. Again the increment is at most L and no position leaves
// 0..2^29 - 1 on its way past a limit.
void fetchBidi8(const uint8_t* memory, int32_t unfolded, uint32_t increment, const LoopRun& loop,
                uint32_t frames, int16_t* out);
void fetchBidi16(const uint8_t* memory, uint32_t offset, int32_t unfolded, uint32_t increment,
                 const LoopRun& loop, uint32_t frames, int16_t* out);

// out += (sample * multiplier) >> shift on each audible side.
void mixSteady(const int16_t* samples, uint32_t frames, SideVolume left, SideVolume right,
               int32_t* outLeft, int32_t* outRight);

// A run of a ramp between its ends: frame i is heard at volume v0 + step * ((phase + i) >> shift)
// modulo 4096, less each side's attenuation.
struct RampRun {
    int32_t volume;
    int32_t step;
    uint32_t phase;
    uint32_t shift; // 3R
};

inline int32_t rampVolume(const RampRun& ramp, uint32_t frame) {
    return (ramp.volume + ramp.step * int32_t((ramp.phase + frame) >> ramp.shift)) & 0xFFF;
}

void mixRamping(const int16_t* samples, uint32_t frames, const RampRun& ramp,
                int32_t attenuationLeft, int32_t attenuationRight, int32_t* outLeft,
                int32_t* outRight);

// out += value over the run (a halted voice at a steady volume).
void addConstant(int32_t value, uint32_t frames, int32_t* out);

// Saturates the wide sums to 16 bits once per frame and interleaves them.
void saturateStereo(const int32_t* left, const int32_t* right, uint32_t frames, int16_t* out);

} // namespace gf1

// FT2 periods for notes and the Hz they play at, in linear and Amiga mode.
#include "sequencer/xm/XmPlayback.h"

#include <algorithm>
#include <cmath>

namespace gf1::xm {

namespace {

constexpr int32_t STEPS_PER_OCTAVE = 768; // linear periods: 12 semitones of 64
constexpr int32_t C4_LINEAR = 4608;       // the period of C-4, 8363 Hz
constexpr int32_t C4_AMIGA = 1712;
constexpr uint64_t C4_HERTZ = 8363;

// 2^(i / 768) in 16.16 fixed point, built once before the first song plays.
uint32_t octaveFraction[STEPS_PER_OCTAVE];

// 2^(steps / 768) times value, in 16.16 steps of the table; rounded.
uint64_t scaleBySteps(uint64_t value, int32_t steps) {
    int32_t octave = steps >= 0 ? steps / STEPS_PER_OCTAVE
                                : -((-steps + STEPS_PER_OCTAVE - 1) / STEPS_PER_OCTAVE);
    const int32_t fraction = steps - octave * STEPS_PER_OCTAVE;
    uint64_t scaled = value * octaveFraction[fraction]; // value x 2^16
    octave = std::clamp(octave, -40, 20);
    if (octave >= 0) return ((scaled << octave) + 0x8000) >> 16;
    const int shift = 16 - octave;
    return (scaled + (uint64_t(1) << (shift - 1))) >> shift;
}

} // namespace

void buildTables() {
    if (octaveFraction[0] != 0) return;
    for (int i = 0; i < STEPS_PER_OCTAVE; ++i)
        octaveFraction[i] =
            uint32_t(std::lround(65536.0 * std::exp2(double(i) / STEPS_PER_OCTAVE)));
}

int32_t notePeriod(int32_t realNote, int32_t finetune, bool linear) {
    const int32_t linearPeriod = 7680 - realNote * 64 - finetune / 2;
    if (linear) return linearPeriod;
    // The Amiga period of the same pitch: 1712 at C-4, doubling every octave down.
    return int32_t(scaleBySteps(C4_AMIGA, linearPeriod - C4_LINEAR));
}

int32_t clampPeriod(int32_t period, bool linear) {
    return linear ? std::clamp(period, 0, 15360) : std::clamp(period, 50, 65535);
}

uint32_t periodHertz(int32_t period, bool linear) {
    period = clampPeriod(period, linear);
    if (linear) return uint32_t(scaleBySteps(C4_HERTZ, C4_LINEAR - period));
    return uint32_t((C4_HERTZ * C4_AMIGA + uint64_t(period) / 2) / uint64_t(period));
}

uint32_t shiftSemitones(uint32_t hertz, int32_t semitones) {
    return uint32_t(std::min<uint64_t>(scaleBySteps(hertz, semitones * 64), 0xFFFFFFFFu));
}

} // namespace gf1::xm

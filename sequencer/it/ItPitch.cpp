// IT's pitch: notes from the sample's C-5 speed, linear and Amiga slides, and the waves.
#include "sequencer/it/ItPlayback.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gf1::it {

namespace {

// 2^(n / 12) for the twelve semitones, 16.16.
constexpr uint32_t semitones[12] = {65536, 69433, 73562,  77936,  82570,  87480,
                                    92682, 98193, 104032, 110218, 116772, 123715};

// 2^(n / 768) for n = 0..767, 16.16: the linear slide's steps within one octave; built by
// buildTables before a song plays.
uint32_t octaveSteps[768];
bool built = false;

// The first quarter of a sine period of 256 steps, 0..64 (64 sin(2 pi n / 256), rounded).
constexpr int8_t quarterSine[65] = {
    0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24, 26, 27, 29, 30, 32,
    33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    56, 57, 58, 59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64, 64};

int sine(uint8_t n) {
    const int quarter = n & 63;
    const int value = quarterSine[(n & 64) != 0 ? 64 - quarter : quarter];
    return n < 128 ? value : -value;
}

constexpr int64_t HIGHEST_HERTZ = std::numeric_limits<int32_t>::max();
constexpr int32_t LOWEST_PERIOD = 0x7FFFFF; // under 2 Hz: far below any note, and far from overflow

} // namespace

void buildTables() {
    if (built) return;
    for (int n = 0; n < 768; ++n)
        octaveSteps[n] = uint32_t(std::lround(65536.0 * std::exp2(n / 768.0)));
    built = true;
}

int32_t notePitch(int note, uint32_t c5Speed) {
    note = std::clamp(note, 1, IT_NOTES);
    const int octave = (note - 1) / 12;
    // C-5 (note 61) plays at the C-5 speed; each octave doubles it. Hz x 2^21:
    const int64_t scaled = int64_t(c5Speed) * semitones[(note - 1) % 12] << octave;
    if ((scaled >> 21) <= 0) return 0;
    if (state.linear) return int32_t(std::min(scaled >> 21, HIGHEST_HERTZ));
    const int64_t period = ((int64_t(PERIOD_CLOCK) << 21) + scaled / 2) / scaled;
    return int32_t(std::max<int64_t>(period, 1));
}

uint32_t pitchHertz(int32_t pitch) {
    if (pitch <= 0) return 0;
    return state.linear ? uint32_t(pitch) : (PERIOD_CLOCK + uint32_t(pitch) / 2) / uint32_t(pitch);
}

uint32_t bendHertz(uint32_t hertz, int units) {
    if (units == 0 || hertz == 0) return hertz;
    const int octaves = units >= 0 ? units / 768 : -((767 - units) / 768);
    const int step = units - octaves * 768;
    int64_t bent = (int64_t(hertz) * octaveSteps[step]) >> 16;
    if (octaves >= 0)
        bent = octaves >= 31 ? HIGHEST_HERTZ : bent << octaves;
    else
        bent = -octaves >= 63 ? 0 : bent >> -octaves;
    return uint32_t(std::clamp<int64_t>(bent, 0, HIGHEST_HERTZ));
}

int32_t slidePitch(int32_t pitch, int units) {
    if (pitch <= 0) return pitch; // no note: nothing slides
    if (state.linear) return int32_t(std::max<uint32_t>(bendHertz(uint32_t(pitch), units), 1));
    return std::clamp(pitch - units, 1, LOWEST_PERIOD);
}

int wave(uint8_t type, uint8_t position) {
    switch (type & 3) {
    case 1: return 64 - position / 2; // ramp down
    case 2: return position < 128 ? 64 : -64;
    case 3: return randomBelow(129) - 64;
    default: return sine(position);
    }
}

int randomBelow(int range) {
    // A linear congruential step: the same song plays the same notes every time.
    state.random = state.random * 1103515245u + 12345u;
    return range <= 1 ? 0 : int((state.random >> 16) % uint32_t(range));
}

} // namespace gf1::it

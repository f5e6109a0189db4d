// Emulated time: an integer count of a 77.175 MHz base clock, so that card frames and timer
// steps both land on whole ticks (a choice of this machine, not a fact of the card).
#pragma once

#include <cstdint>

namespace gf1 {

inline constexpr uint64_t BASE_CLOCK_HZ = 77'175'000;
// One voice slot: a frame of N voices lasts 125 N ticks (617 400 / N frames per second).
inline constexpr uint64_t TICKS_PER_VOICE_SLOT = 125;
inline constexpr uint64_t TIMER1_STEP_TICKS = 6174;     // 80 us
inline constexpr uint64_t TIMER2_STEP_TICKS = 4 * 6174; // 320 us

constexpr uint64_t frameTicks(uint32_t activeVoices) {
    return TICKS_PER_VOICE_SLOT * activeVoices;
}

} // namespace gf1

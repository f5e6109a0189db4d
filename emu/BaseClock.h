// Emulated time: an integer count of a 77.175 MHz base clock, so that card frames and timer
// steps both land on whole ticks (a choice of this machine, not a fact of the card).
#pragma once

#include <cstdint>

namespace gf1 {

inline constexpr uint64_t kBaseClockHz = 77'175'000;
// One voice slot: a frame of N voices lasts 125 N ticks (617 400 / N frames per second).
inline constexpr uint64_t kTicksPerVoiceSlot = 125;
inline constexpr uint64_t kTimer1StepTicks = 6174;     // 80 us
inline constexpr uint64_t kTimer2StepTicks = 4 * 6174; // 320 us

constexpr uint64_t frameTicks(uint32_t activeVoices) {
    return kTicksPerVoiceSlot * activeVoices;
}

} // namespace gf1

// How long one tick lasts at a tempo: the card's timer counts whole steps of 80 us (tempo 125
// and above, timer 1) or 320 us (below 125, timer 2), the nearest whole number of steps to
// 2.5 / tempo seconds. The driver loads its timer from this rule and the row trace measures
// song time by it, so a render of the song's length ends where the card's song ends.
#pragma once

#include <cstdint>

namespace gf1 {

inline constexpr int32_t FAST_TIMER_MIN_TEMPO = 125;

constexpr bool usesFastTimer(int32_t tempo) {
    return tempo >= FAST_TIMER_MIN_TEMPO;
}

// Timer steps per tick: the integer nearest to 7812.5 / tempo or 31250 / tempo (no tempo from
// 32 to 255 falls halfway).
constexpr int32_t timerStepsFor(int32_t tempo) {
    return usesFastTimer(tempo) ? (62500 + tempo) / (2 * tempo) : (15625 + tempo) / (2 * tempo);
}

constexpr double timerStepSeconds(int32_t tempo) {
    return usesFastTimer(tempo) ? 80e-6 : 320e-6;
}

// One tick's length on the card, in seconds.
constexpr double tickSeconds(int32_t tempo) {
    return timerStepsFor(tempo) * timerStepSeconds(tempo);
}

} // namespace gf1

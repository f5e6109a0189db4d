// Which of the card's two timers times each tick, and with how many of its steps. The driver
// programs its timers from this and the row trace measures song time by it, so a render of the
// song's length ends where the card's song ends.
//
// Timer 1 counts 80 us steps, timer 2 320 us, at most 256 steps a period; a tick at tempo T
// lasts 2.5 / T s, which few tempos give in whole steps. Each tick therefore takes the whole
// count nearest to what the exact time still needs, and the remainder carries to the next tick
// as a line-drawing algorithm carries its error: every tick within one step of 2.5 / T, their
// sum within half a step of the exact time. Tempo 125 and above run on timer 1, slower tempos on
// timer 2.
//
// A counter takes a count written now only at its next overflow, so the tick after a tempo
// change is timed by a timer started afresh: the new tempo's own timer, or the other one for a
// change within timer 1's tempos (it is handed back once free). A timer is started only after
// the count it was stopped in has run out: a card may still deliver that count's overflow, and
// DOSBox's card then runs two periods side by side. When no timer is free (a change among
// timer 2's tempos, or a second change within the old tick) the running count times one more
// tick and the new tempo follows from the next.
#pragma once

#include <cstdint>

namespace gf1 {

inline constexpr int32_t TIMER_COUNT = 2;       // 0: timer 1, 1: timer 2
inline constexpr int32_t TIMER_MAX_STEPS = 256; // an 8-bit count from reload to overflow
inline constexpr int32_t FAST_TIMER_MIN_TEMPO = 125;
inline constexpr int32_t STEPS_PER_SECOND = 12500; // timer 1's 80 us steps; timer 2 counts 4

// One timer period: which timer, and how many steps (the count loaded is 256 minus these).
struct TimerPeriod {
    int32_t timer = 0;
    int32_t steps = 0;
};

class TickTimer {
public:
    // Units of the carried error: 80 us / T, so that a tick is TICK_UNITS of them at any tempo.
    static constexpr int32_t TICK_UNITS = 31250;

    static constexpr int32_t preferredTimer(int32_t tempo) {
        return tempo >= FAST_TIMER_MIN_TEMPO ? 0 : 1;
    }
    // 80 us steps in one step of the timer.
    static constexpr int32_t stepLength(int32_t timer) { return timer == 0 ? 1 : 4; }

    // Song start at `tempo`: both timers free, the first tick timed by a fresh start of the
    // tempo's own timer.
    constexpr void start(int32_t tempo) {
        tempo_ = clampTempo(tempo);
        idleFrom_[0] = idleFrom_[1] = 0;
        elapsed_ = 0;
        lag_ = 0;
        begin(preferredTimer(tempo_), true, stepsFor(preferredTimer(tempo_)));
    }

    // The tick that ended the running period has run; `tempo` is the tempo of the next tick.
    constexpr void afterTick(int32_t tempo) {
        tempo = clampTempo(tempo);
        if (tempo != tempo_) {
            lag_ = rescaled(lag_, tempo_, tempo);
            tempo_ = tempo;
            tempoChanged_ = true;
        } else {
            tempoChanged_ = false;
        }
        const int32_t running = running_.timer;
        const int32_t fresh = freshTimer(running);
        if (fresh < 0) {
            // The count loaded at this overflow times the next tick.
            begin(running, false, reload_);
            return;
        }
        // The stopped timer's loaded count runs out unseen; it is free after that.
        idleFrom_[running] = elapsed_ + int64_t(reload_) * stepLength(running);
        begin(fresh, true, stepsFor(fresh));
    }

    // The period now running, from the last tick to the next.
    constexpr TimerPeriod running() const { return running_; }
    // Whether that period began with a fresh start of its timer (the other one then stopped).
    constexpr bool startedFresh() const { return fresh_; }
    // The count for the period after it, which the running timer takes as its reload.
    constexpr int32_t reloadSteps() const { return reload_; }
    // Whether the tempo differs from the last tick's.
    constexpr bool tempoChanged() const { return tempoChanged_; }
    constexpr int32_t tempo() const { return tempo_; }
    // Card time at the end of the running period, in 80 us steps.
    constexpr int64_t elapsedSteps() const { return elapsed_; }
    // (Divided, so that a whole number of milliseconds comes out as the nearest double.)
    constexpr double elapsedSeconds() const { return double(elapsed_) / STEPS_PER_SECOND; }
    // The running period's card time.
    constexpr double runningSeconds() const {
        return double(running_.steps * stepLength(running_.timer)) / STEPS_PER_SECOND;
    }

private:
    static constexpr int32_t clampTempo(int32_t tempo) {
        return tempo < 32 ? 32 : tempo > 255 ? 255 : tempo;
    }
    // One step of the timer in error units.
    constexpr int32_t unit(int32_t timer) const { return tempo_ * stepLength(timer); }
    // The longest tick the timer can time at this tempo fits its 8-bit count.
    constexpr bool canTime(int32_t timer) const {
        return (TICK_UNITS + unit(timer) - 1) / unit(timer) <= TIMER_MAX_STEPS;
    }
    constexpr bool isFree(int32_t timer) const {
        return timer != running_.timer && elapsed_ >= idleFrom_[timer];
    }

    // The timer to start afresh for the next tick, or -1 to let the running count time it: the
    // tempo's own timer once it is free (a change across tempo 125, or handing back), else the
    // other one for a change within the running timer's tempos.
    constexpr int32_t freshTimer(int32_t running) const {
        const int32_t own = preferredTimer(tempo_);
        if (own != running) return isFree(own) ? own : -1;
        const int32_t other = 1 - running;
        return tempoChanged_ && isFree(other) && canTime(other) ? other : -1;
    }

    // The steps nearest to what the exact time needs, within one step of a tick.
    constexpr int32_t stepsFor(int32_t timer) const {
        const int32_t u = unit(timer);
        int32_t steps = (lag_ + TICK_UNITS + u / 2) / u;
        const int32_t shortest = TICK_UNITS / u, longest = (TICK_UNITS + u - 1) / u;
        steps = steps < shortest ? shortest : steps > longest ? longest : steps;
        return steps < 1 ? 1 : steps > TIMER_MAX_STEPS ? TIMER_MAX_STEPS : steps;
    }

    // The next tick on `timer` with `steps`; the reload after it at the same tempo. What a tick
    // cannot make up within half a step (a tick the old count timed, a change of timer) is let
    // go, so that no later tick strays further than one step.
    constexpr void begin(int32_t timer, bool fresh, int32_t steps) {
        running_ = {timer, steps};
        fresh_ = fresh;
        elapsed_ += int64_t(steps) * stepLength(timer);
        const int32_t u = unit(timer);
        lag_ += TICK_UNITS - steps * u;
        if (2 * lag_ > u) lag_ = u / 2;
        if (2 * lag_ < -u) lag_ = -u / 2;
        reload_ = stepsFor(timer);
    }

    // The carried error in the units of another tempo, rounded.
    static constexpr int32_t rescaled(int32_t lag, int32_t from, int32_t to) {
        const int32_t scaled = lag * to;
        return scaled >= 0 ? (scaled + from / 2) / from : -((-scaled + from / 2) / from);
    }

    int32_t tempo_ = 125;
    bool tempoChanged_ = false;
    TimerPeriod running_{};
    bool fresh_ = false;
    int32_t reload_ = 0;
    int32_t lag_ = 0; // exact time minus card time at the running period's end
    int64_t elapsed_ = 0;
    int64_t idleFrom_[TIMER_COUNT] = {0, 0};
};

} // namespace gf1

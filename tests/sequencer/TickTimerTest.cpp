// Which timer times each tick and with how many steps: whole counts that follow 2.5 / tempo s on
// average, and the fresh starts that make a tempo change govern the very next tick.
#include "sequencer/TickTimer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gf1::test {
namespace {

double stepSeconds(int32_t timer) {
    return double(TickTimer::stepLength(timer)) / STEPS_PER_SECOND;
}

// At any one tempo every tick takes the count nearest the exact time still owed (one below or
// above 2.5 / tempo in steps, on the tempo's own timer), and after any number of ticks the card's
// time is within half a step of the exact time. The first tick of a song is the nearest whole
// count: the counts 12, 19, 134, 178, 193, 6, 8, 48, 100 and 133 of tempos 32 ... 255.
TEST(TickTimer, EveryTempoFollowsTheExactTime) {
    const std::pair<int, int> firstCounts[] = {{32, 12},   {33, 19},  {64, 134}, {100, 178},
                                               {124, 193}, {125, 6},  {126, 8},  {150, 48},
                                               {200, 100}, {255, 133}};
    for (auto [tempo, count] : firstCounts) {
        TickTimer timer;
        timer.start(tempo);
        EXPECT_EQ(TIMER_MAX_STEPS - timer.running().steps, count) << tempo;
        EXPECT_TRUE(timer.startedFresh());
    }
    for (int tempo = 32; tempo <= 255; ++tempo) {
        TickTimer timer;
        timer.start(tempo);
        const int32_t own = tempo >= 125 ? 0 : 1;
        const double exactSteps = 2.5 / tempo / stepSeconds(own);
        for (int tick = 1; tick <= 3000; ++tick) {
            ASSERT_EQ(timer.running().timer, own) << tempo;
            const int32_t steps = timer.running().steps;
            ASSERT_TRUE(steps == int32_t(std::floor(exactSteps)) ||
                        steps == int32_t(std::ceil(exactSteps)))
                << "tempo " << tempo << " tick " << tick << ": " << steps;
            ASSERT_NEAR(timer.elapsedSeconds(), tick * 2.5 / tempo, stepSeconds(own) / 2 + 1e-9)
                << "tempo " << tempo << " tick " << tick;
            timer.afterTick(tempo);
            ASSERT_FALSE(timer.startedFresh()) << tempo;
        }
    }
}

TEST(TickTimer, TempoOneTwentyFiveIsTwoHundredAndFiftyStepsEveryTick) {
    TickTimer timer;
    timer.start(125);
    for (int tick = 0; tick < 1000; ++tick) {
        ASSERT_EQ(timer.running().steps, 250);
        ASSERT_EQ(timer.reloadSteps(), 250);
        timer.afterTick(125);
    }
    EXPECT_EQ(timer.elapsedSteps(), 1001 * 250);
}

// The tick after a change comes from a timer started now, which times the new tempo's first
// tick from the exact time owed: across tempo 125 the new tempo's own timer; within timer 1's
// tempos timer 2. Within timer 2's tempos neither can start (timer 1 counts at most 20.48 ms):
// the count loaded at the change, the old tempo's, times one more tick.
TEST(TickTimer, TheTickAfterAChange) {
    struct Case {
        int from, to;
        bool fresh;
        int32_t timer, steps; // steps: of a fresh start; else the count loaded before
    };
    const Case cases[] = {
        {125, 124, true, 1, 63},  {125, 135, true, 1, 58}, {125, 100, true, 1, 78},
        {100, 125, true, 0, 250}, {255, 32, true, 1, 244}, {100, 90, false, 1, 0},
        {64, 123, true, 0, 255}, // timer 1 counts 123's 254.07 steps, and tempo 64's carry
    };
    for (const Case& c : cases) {
        TickTimer timer;
        timer.start(c.from);
        for (int tick = 0; tick < 20; ++tick)
            timer.afterTick(c.from);
        const int64_t before = timer.elapsedSteps();
        const int32_t loaded = timer.reloadSteps();
        timer.afterTick(c.to);
        EXPECT_EQ(timer.startedFresh(), c.fresh) << c.from << " to " << c.to;
        EXPECT_EQ(timer.running().timer, c.timer) << c.from << " to " << c.to;
        EXPECT_EQ(timer.running().steps, c.fresh ? c.steps : loaded) << c.from << " to " << c.to;
        EXPECT_EQ(timer.elapsedSteps() - before,
                  timer.running().steps * TickTimer::stepLength(c.timer));
        EXPECT_TRUE(timer.tempoChanged());
    }
}

// A timer stopped for a hand-over starts again only once the count it was stopped in has run
// out: 125 to 150 moves to timer 2 (52 steps, 16.64 ms) while timer 1's 250 steps (20 ms) run
// out, so the next tick stays on timer 2 and timer 1 takes over at the one after.
TEST(TickTimer, HandsBackOnceTheStoppedCountHasRunOut) {
    TickTimer timer;
    timer.start(125);
    timer.afterTick(150);
    ASSERT_TRUE(timer.startedFresh());
    ASSERT_EQ(timer.running().timer, 1);
    timer.afterTick(150);
    EXPECT_FALSE(timer.startedFresh());
    EXPECT_EQ(timer.running().timer, 1);
    timer.afterTick(150);
    EXPECT_TRUE(timer.startedFresh());
    EXPECT_EQ(timer.running().timer, 0);
    EXPECT_NEAR(timer.running().steps, 208.33, 1.0);
}

// A second change before the stopped timer is free: 125 to 255 starts timer 2 (31 steps); 200
// on the next tick wants timer 1, whose 250 steps have not run out, so the count timer 2 loaded
// for 255 times that tick, and timer 1 starts as soon as it is free.
TEST(TickTimer, ASecondChangeWaitsForAFreeTimer) {
    TickTimer timer;
    timer.start(125);
    const int64_t stopped = timer.elapsedSteps();
    timer.afterTick(255);
    ASSERT_EQ(timer.running().timer, 1);
    const int32_t loaded = timer.reloadSteps(); // for tempo 255
    timer.afterTick(200);
    EXPECT_FALSE(timer.startedFresh());
    EXPECT_EQ(timer.running().steps, loaded);
    int ticks = 0;
    while (!timer.startedFresh() && ticks < 10) {
        const int64_t now = timer.elapsedSteps();
        timer.afterTick(200);
        ++ticks;
        EXPECT_EQ(timer.startedFresh(), now - stopped >= 250) << ticks;
    }
    EXPECT_EQ(timer.running().timer, 0);
}

} // namespace
} // namespace gf1::test

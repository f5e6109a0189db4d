// Hooking the card's line, the interrupt service, the timer at the song's tempo, song start
// and stop: port traces against the software card and its interrupt controllers.
#include "CardRig.h"
#include "Songs.h"
#include "TraceText.h"

#include "sequencer/Player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace gf1::test {
namespace {

using Lines = std::vector<std::string>;

bool isPicPort(uint16_t port) {
    return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
}

std::vector<PortAccess> picAccesses(const std::vector<PortAccess>& accesses) {
    std::vector<PortAccess> out;
    for (const PortAccess& a : accesses)
        if (isPicPort(a.port)) out.push_back(a);
    return out;
}

std::string out8(uint16_t port, uint8_t value) {
    return describe(PortAccess{0, port, 8, value, PortDirection::out, false});
}
std::string in8(uint16_t port) {
    return describe(PortAccess{0, port, 8, 0, PortDirection::in, false});
}

// The accesses of each interrupt service: every one begins with its end-of-interrupt.
std::vector<std::vector<PortAccess>> splitServices(const std::vector<PortAccess>& accesses,
                                                   uint16_t eoiPort, uint8_t eoi) {
    std::vector<std::vector<PortAccess>> services;
    for (const PortAccess& a : accesses) {
        if (a.direction == PortDirection::out && a.port == eoiPort && a.value == eoi)
            services.emplace_back();
        if (!services.empty()) services.back().push_back(a);
    }
    return services;
}

// The five writes that re-arm the timer, and the status read that ends the service.
Lines rearm(uint8_t timerRegister, uint8_t count, uint8_t enable) {
    return {out8(0x323, timerRegister), out8(0x325, count), out8(0x323, 0x45), out8(0x325, 0),
            out8(0x325, enable),        in8(0x226)};
}

// The re-arm of a tick after which another timer times the next: started alone with that tick's
// count, then loaded with the count after it.
Lines handover(uint8_t timerRegister, uint8_t count, uint8_t enable, uint8_t nextCount) {
    Lines lines = {out8(0x323, timerRegister), out8(0x325, count), out8(0x228, 4),
                   out8(0x229, enable == 4 ? 1 : 2)};
    for (const std::string& line : rearm(timerRegister, nextCount, enable))
        lines.push_back(line);
    return lines;
}

Lines tail(const std::vector<PortAccess>& accesses, size_t n) {
    Lines all = describe(accesses);
    return Lines(all.end() - std::ptrdiff_t(std::min(n, all.size())), all.end());
}

struct LineCase {
    int line;
    uint8_t vector;
    // The controller accesses of install and of restore, with the masks found before open
    // (m21, mA1) and before shutdown (n21, nA1).
    std::function<Lines(uint8_t m21, uint8_t mA1)> install;
    std::function<Lines(uint8_t n21, uint8_t nA1)> restore;
};

class InstallRestore : public ::testing::TestWithParam<int> {};

TEST_P(InstallRestore, HooksAndUnhooksTheLine) {
    static const std::vector<LineCase> cases = {
        {0, 0x08, [](uint8_t, uint8_t) { return Lines{}; },
         [](uint8_t, uint8_t) { return Lines{}; }},
        {2, 0x0A,
         [](uint8_t m21, uint8_t) {
             return Lines{in8(0x21), out8(0x21, m21 & 0xFB), out8(0x20, 0x62)};
         },
         [](uint8_t, uint8_t) { return Lines{}; }}, // the cascade line stays unmasked
        {5, 0x0D,
         [](uint8_t m21, uint8_t) {
             return Lines{in8(0x21), out8(0x21, m21 & 0xDF), out8(0x20, 0x65)};
         },
         [](uint8_t n21, uint8_t) {
             return Lines{in8(0x21), out8(0x21, n21 | 0x20)};
         }},
        {11, 0x73,
         [](uint8_t m21, uint8_t mA1) {
             return Lines{in8(0xA1), out8(0xA1, mA1 & 0xF7), out8(0xA0, 0x63),
                          in8(0x21), out8(0x21, m21 & 0xFB), out8(0x20, 0x62)};
         },
         [](uint8_t, uint8_t nA1) {
             return Lines{in8(0xA1), out8(0xA1, nA1 | 0x08)};
         }},
    };
    const LineCase& c = cases[size_t(GetParam())];
    CardRig rig(CardConfig{.irq = c.line});
    const InterruptRoutine before = rig.vectorRoutine(c.vector);
    const uint8_t m21 = rig.picMask(0x21), mA1 = rig.picMask(0xA1);

    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    EXPECT_EQ(describe(picAccesses(rig.trace().take())), c.install(m21, mA1));
    if (c.line == 0) {
        EXPECT_EQ(rig.vectors().gets + rig.vectors().sets, 0);
    } else {
        EXPECT_EQ(rig.vectors().gets, 1);
        EXPECT_EQ(rig.vectorRoutine(c.vector), &interruptEntry);
    }

    const uint8_t n21 = rig.picMask(0x21), nA1 = rig.picMask(0xA1);
    rig.device().shutdown();
    EXPECT_EQ(describe(picAccesses(rig.trace().take())), c.restore(n21, nA1));
    EXPECT_EQ(rig.vectorRoutine(c.vector), before);
    EXPECT_EQ(rig.vectors().sets, c.line == 0 ? 0 : 2);
    EXPECT_EQ(rig.vectors().gets, c.line == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Lines0_2_5_11, InstallRestore, ::testing::Range(0, 4));

// A driver playing a 4-channel song on the card, the trace cleared after startSong.
class Playing : public ::testing::Test {
protected:
    void start(int line = 11, ModWriter writer = toneSong()) {
        rig = std::make_unique<CardRig>(CardConfig{.irq = line});
        loaded = mustLoad(writer);
        ASSERT_EQ(rig->device().prepareSong(*loaded.song, 0), SND_OK);
        rig->trace().clear();
        rig->device().startSong(*loaded.song);
        startTrace = rig->trace().take();
    }
    void TearDown() override {
        if (rig && loaded.song) {
            rig->device().stopSong(*loaded.song);
            rig->device().freeSong(*loaded.song);
        }
    }
    // Runs until `ticks` timer services have happened (line 11's EOI starts each service).
    std::vector<std::vector<PortAccess>> runTicks(int ticks) {
        const uint64_t tickFrames = uint64_t(rig->frameRateHz() * 2.5 / 32) + 1; // slowest tempo
        std::vector<PortAccess> accesses;
        for (int guard = 0; guard < ticks * 2 + 4; ++guard) {
            rig->run(tickFrames / 4);
            auto more = rig->trace().take();
            accesses.insert(accesses.end(), more.begin(), more.end());
            if (int(countRearms(accesses)) >= ticks) break;
        }
        return splitServices(accesses, 0xA0, 0x63);
    }
    // The services that re-armed the timer: one per tick.
    static std::vector<std::vector<PortAccess>>
    tickServices(std::vector<std::vector<PortAccess>> services) {
        std::vector<std::vector<PortAccess>> ticks;
        for (auto& s : services)
            if (countRearms(s) == 1) ticks.push_back(std::move(s));
        return ticks;
    }
    static size_t countRearms(const std::vector<PortAccess>& accesses) {
        size_t n = 0;
        for (size_t i = 0; i + 1 < accesses.size(); ++i)
            if (accesses[i].port == 0x323 && accesses[i].value == 0x45 &&
                accesses[i + 1].port == 0x325 && accesses[i + 1].value == 0 &&
                i + 2 < accesses.size() && accesses[i + 2].port == 0x325)
                ++n;
        return n;
    }

    std::unique_ptr<CardRig> rig;
    Loaded loaded;
    std::vector<PortAccess> startTrace;
};

TEST_F(Playing, StartSongStartsTimerOneAtCountSix) {
    start();
    EXPECT_EQ(describe(startTrace, true),
              (Lines{"out8 0x323 0x46 cli", "out8 0x325 0x06 cli", "out8 0x323 0x45 cli",
                     "out8 0x325 0x04 cli", "out8 0x228 0x04 cli", "out8 0x229 0x01 cli"}));
    EXPECT_TRUE(rig->interrupts().enabled());
    EXPECT_EQ(loaded.song->playing, 1);
    EXPECT_EQ(player.tempo, 125);
}

// Each service sends its end-of-interrupt first (line 11: the second controller, then the
// cascade), and a tick ends with the re-arm writes.
TEST_F(Playing, ATickAcknowledgesAndRearmsTheTimer) {
    start();
    auto services = runTicks(3);
    ASSERT_GE(services.size(), 3u);
    for (const auto& service : services) {
        Lines lines = describe(service, true);
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[0], "out8 0x0A0 0x63 cli");
        EXPECT_EQ(lines[1], "out8 0x020 0x20 cli");
        EXPECT_EQ(lines[2], "in8 0x226 cli");
        EXPECT_EQ(tail(service, 6), rearm(0x46, 6, 4));
    }
    EXPECT_FALSE(services[0].back().interruptsEnabled);
    EXPECT_TRUE(rig->interrupts().enabled());
}

TEST_F(Playing, LineFiveSendsItsOwnEndOfInterrupt) {
    start(5);
    rig->run(uint64_t(rig->frameRateHz() / 40)); // 25 ms: at least one tick at tempo 125
    auto services = splitServices(rig->trace().take(), 0x20, 0x65);
    ASSERT_FALSE(services.empty());
    EXPECT_EQ(describe(services[0][1]), "in8 0x226");
}

// Tempo 125 on timer 1: 250 steps of 80 us, 50 ticks a second.
TEST_F(Playing, TicksComeAtTheTempo) {
    start();
    rig->run(uint64_t(rig->frameRateHz()));
    size_t ticks = countRearms(rig->trace().take());
    EXPECT_GE(ticks, 49u);
    EXPECT_LE(ticks, 51u);
}

// F7C sets tempo 124 on row 0 (the sixth tick): that service starts timer 2 alone at count 193
// (63 steps of 320 us for the 63.004 the tempo asks); F7D on row 1 (tick 12) starts timer 1 again,
// at count 6, its last count long run out.
TEST_F(Playing, TempoSwitchesBetweenTheTimers) {
    ModWriter writer = toneSong();
    writer.cell(0, 0, 1, 0, 0, 0xF, 0x7C);
    writer.cell(0, 1, 1, 0, 0, 0xF, 0x7D);
    start(11, writer);
    auto ticks = tickServices(runTicks(14));
    ASSERT_GE(ticks.size(), 14u);
    for (size_t t = 0; t < 5; ++t)
        EXPECT_EQ(tail(ticks[t], 6), rearm(0x46, 6, 4)) << t;
    EXPECT_EQ(tail(ticks[5], 10), handover(0x47, 193, 8, 193));
    for (size_t t = 6; t < 11; ++t)
        EXPECT_EQ(tail(ticks[t], 6), rearm(0x47, 193, 8)) << t;
    EXPECT_EQ(tail(ticks[11], 10), handover(0x46, 6, 4, 6));
    for (size_t t = 12; t < 14; ++t)
        EXPECT_EQ(tail(ticks[t], 6), rearm(0x46, 6, 4)) << t;

    // Timer 2 really drives the ticks in between: 63 steps of 320 us apart.
    const double rate = rig->frameRateHz();
    const double spacing = double(ticks[8].front().frame - ticks[7].front().frame);
    EXPECT_NEAR(spacing, 63 * 320e-6 * rate, 2.0);
    const double spacing1 = double(ticks[13].front().frame - ticks[12].front().frame);
    EXPECT_NEAR(spacing1, 250 * 80e-6 * rate, 2.0);
}

// A tempo change governs the very next tick, whichever timer ran before: across tempo 125 the
// new tempo's timer starts, and within timer 1's tempos timer 2 times the tick (timer 1 takes
// over again once its last count has run out). Changes on rows 0..3 (ticks 6, 12, 18, 24).
TEST_F(Playing, TheTickAfterATempoChangeLastsTheNewPeriod) {
    struct Change {
        int tempo;
        double stepSeconds; // of the timer that times the tick after the change
        int steps;
    };
    const std::vector<Change> changes = {
        {124, 320e-6, 63}, {200, 80e-6, 156}, {150, 320e-6, 52}, {64, 320e-6, 122}};
    ModWriter writer = toneSong();
    for (size_t row = 0; row < changes.size(); ++row)
        writer.cell(0, int(row), 1, 0, 0, 0xF, changes[row].tempo);
    start(11, writer);
    auto ticks = tickServices(runTicks(26));
    ASSERT_GE(ticks.size(), 26u);
    const double rate = rig->frameRateHz();
    for (size_t k = 0; k < changes.size(); ++k) {
        const size_t change = 5 + 6 * k; // the service that read the row
        EXPECT_EQ(countRearms(ticks[change]), 1u);
        EXPECT_TRUE(std::any_of(ticks[change].begin(), ticks[change].end(),
                                [](const PortAccess& a) { return a.port == 0x229; }))
            << "a timer started for tempo " << changes[k].tempo;
        const double seconds =
            double(ticks[change + 1].front().frame - ticks[change].front().frame) / rate;
        const double period = changes[k].steps * changes[k].stepSeconds;
        std::printf("tempo %d: tick after the change %.2f ms, its period %.2f ms\n",
                    changes[k].tempo, seconds * 1e3, period * 1e3);
        // Within one timer step (a timer's steps fall on a fixed grid) and a frame.
        EXPECT_NEAR(seconds, period, changes[k].stepSeconds + 1.0 / rate) << changes[k].tempo;
    }
}

// Between two of timer 2's tempos no timer is free to start (timer 1 cannot count 2.5 / 100 s):
// F64 on row 0 (tick 6) is followed by one more tick at the 78 steps of tempo 100, and F50
// follows from the tick after it, at 98 steps.
TEST_F(Playing, AChangeAmongTheSlowTemposComesOneTickLate) {
    ModWriter writer = toneSong();
    writer.cell(0, 0, 1, 0, 0, 0xF, 100);
    writer.cell(0, 1, 1, 0, 0, 0xF, 80);
    start(11, writer);
    auto ticks = tickServices(runTicks(15));
    ASSERT_GE(ticks.size(), 15u);
    for (const PortAccess& access : ticks[11])
        EXPECT_NE(access.port, 0x229) << "no timer command";
    const double rate = rig->frameRateHz();
    EXPECT_NEAR(double(ticks[12].front().frame - ticks[11].front().frame), 78 * 320e-6 * rate, 2.0);
    EXPECT_NEAR(double(ticks[13].front().frame - ticks[12].front().frame), 98 * 320e-6 * rate, 2.0);
}

// Whole steps with the remainder carried: at tempo 97 (timer 2: 80.54 steps a tick) and 176
// (timer 1: 177.56) the ticks take one count or the next, and each tick of the card comes within
// a step of the exact time counted from a tick at the tempo (rounded to the nearest count, 97
// drifts 0.57 % slow: 8 ms over these ticks).
class PlayingAt : public Playing, public ::testing::WithParamInterface<int> {};

TEST_P(PlayingAt, TicksFollowTheExactTimeOnAverage) {
    const int tempo = GetParam();
    ModWriter writer = toneSong();
    writer.cell(0, 0, 1, 0, 0, 0xF, uint8_t(tempo));
    start(11, writer);
    auto ticks = tickServices(runTicks(60));
    ASSERT_GE(ticks.size(), 60u);
    const double rate = rig->frameRateHz();
    const double step = tempo < 125 ? 320e-6 : 80e-6;
    // Counted from the third tick at the tempo: by then the tempo's own timer times it.
    const uint64_t from = ticks[8].front().frame;
    double shortest = 1, longest = 0;
    for (size_t t = 9; t < ticks.size(); ++t) {
        const double spacing = double(ticks[t].front().frame - ticks[t - 1].front().frame) / rate;
        shortest = std::min(shortest, spacing);
        longest = std::max(longest, spacing);
        const double since = double(ticks[t].front().frame - from) / rate;
        EXPECT_NEAR(since, double(t - 8) * 2.5 / tempo, step + 1.0 / rate) << "tick " << t;
    }
    EXPECT_NEAR(shortest, std::floor(2.5 / tempo / step) * step, 1.0 / rate);
    EXPECT_NEAR(longest, std::ceil(2.5 / tempo / step) * step, 1.0 / rate);
}

INSTANTIATE_TEST_SUITE_P(Tempos, PlayingAt, ::testing::Values(97, 176));

TEST_F(Playing, StopSongStopsTheTimerAndNoTickFollows) {
    start();
    runTicks(2);
    player.channels[2].trigger = 1; // a note waiting at the stop must not start later
    rig->trace().clear();
    rig->device().stopSong(*loaded.song);
    EXPECT_EQ(describe(rig->trace().take(), true),
              (Lines{"out8 0x323 0x45 cli", "out8 0x325 0x00 cli", "out8 0x228 0x04 cli",
                     "out8 0x229 0x00 cli"}));
    EXPECT_EQ(loaded.song->playing, 0);
    for (const Channel& channel : player.channels)
        EXPECT_EQ(channel.trigger, 0);
    rig->run(uint64_t(rig->frameRateHz() / 5));
    EXPECT_EQ(countRearms(rig->trace().take()), 0u);
}

// A song that ended at another tempo doesn't leave its timer behind for the next start.
TEST_F(Playing, StartSongProgramsTheTempoOfTheNewStart) {
    ModWriter writer = toneSong();
    writer.cell(0, 0, 1, 0, 0, 0xF, 0x40); // tempo 64
    start(11, writer);
    runTicks(7);
    ASSERT_EQ(rig->device().timerRegister, 0x47);
    rig->device().stopSong(*loaded.song);
    rig->trace().clear();
    rig->device().startSong(*loaded.song);
    EXPECT_EQ(describe(rig->trace().take()),
              (Lines{"out8 0x323 0x46", "out8 0x325 0x06", "out8 0x323 0x45", "out8 0x325 0x04",
                     "out8 0x228 0x04", "out8 0x229 0x01"}));
}

// Reports 0x83, 0x83, 0x45, 0xC0 from the IRQ-source register, in turn: only the first starts a
// note (voice 3); the second is voice 3 again, the third a wavetable report for voice 5.
class ScriptedReports : public PortIo {
public:
    ScriptedReports(PortIo& inner, std::deque<uint8_t> reports)
        : inner_(inner), reports_(std::move(reports)) {}
    uint8_t in8(uint16_t port) override {
        if (port == 0x325 && selected_ == 0x8F && !reports_.empty()) {
            uint8_t report = reports_.front();
            reports_.pop_front();
            ++reads;
            return report;
        }
        return inner_.in8(port);
    }
    uint16_t in16(uint16_t port) override { return inner_.in16(port); }
    void out8(uint16_t port, uint8_t value) override {
        if (port == 0x323) selected_ = value;
        inner_.out8(port, value);
    }
    void out16(uint16_t port, uint16_t value) override { inner_.out16(port, value); }
    void script(std::deque<uint8_t> reports) { reports_ = std::move(reports); }
    int reads = 0;

private:
    PortIo& inner_;
    std::deque<uint8_t> reports_;
    uint8_t selected_ = 0;
};

TEST(VoiceReports, RetriggerOnlyTheFirstRampReportOfAVoice) {
    ScriptedReports* script = nullptr;
    CardRig rig({}, [&](PortIo& inner) {
        auto layer = std::make_unique<ScriptedReports>(inner, std::deque<uint8_t>{});
        script = layer.get();
        return layer;
    });
    Loaded loaded = mustLoad(toneSong());
    ASSERT_EQ(rig.device().prepareSong(*loaded.song, 0), SND_OK);
    Player::play(*loaded.song);
    player.channels[3].trigger = 1;
    player.channels[3].outPeriod = 428;
    player.channels[5].trigger = 1;
    script->script({0x83, 0x83, 0x45, 0xC0});
    rig.trace().clear();

    const uint32_t saved = rig.interrupts().saveAndDisable();
    rig.device().serviceVoiceInterrupts();
    rig.interrupts().restore(saved);

    auto accesses = rig.trace().take();
    EXPECT_EQ(script->reads, 4);
    EXPECT_EQ(player.channels[3].trigger, 0);
    EXPECT_EQ(player.channels[5].trigger, 1);
    std::vector<int> selected;
    for (const PortAccess& a : toPort(accesses, 0x322))
        selected.push_back(a.value);
    EXPECT_EQ(selected, (std::vector<int>{3, 3})); // serviceVoiceInterrupts, then retriggerVoice
    auto control = writesOf(registerWrites(accesses), 0x00);
    ASSERT_FALSE(control.empty());
    EXPECT_EQ(control.back().voice, 3);
    EXPECT_EQ(control.back().value, SAMPLE_LOOPED); // the note started, looped, 8-bit
    loaded.song->stop();
}

// A card whose report queue never runs dry doesn't hold the interrupt: 64 reports at most.
TEST(VoiceReports, AtMostSixtyFourInOneService) {
    ScriptedReports* script = nullptr;
    CardRig rig({}, [&](PortIo& inner) {
        auto layer = std::make_unique<ScriptedReports>(inner, std::deque<uint8_t>{});
        script = layer.get();
        return layer;
    });
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    script->script(std::deque<uint8_t>(100, 0x45));
    const uint32_t saved = rig.interrupts().saveAndDisable();
    rig.device().serviceVoiceInterrupts();
    rig.interrupts().restore(saved);
    EXPECT_EQ(script->reads, 64);
}

// A card whose voice report never goes (its status never reads 0): the service gives up after
// 256 status reads of 64 report reads at most, and returns; the machine goes on.
TEST(VoiceReports, ACardThatNeverGoesQuietIsLeftAfter256Passes) {
    CardRig rig;
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    rig.holdVoiceReports(1u << 5);
    {
        InterruptsOff off(rig.interrupts());
        rig.device().selectVoice(5);
        rig.device().rampVolume(64, 0x20); // up from 0, with its ramp-end interrupt
    }
    rig.trace().clear();
    rig.run(2000); // the ramp ends within a few dozen frames
    const auto accesses = rig.trace().take();
    size_t statusReads = 0, reportReads = 0;
    for (size_t i = 0; i < accesses.size(); ++i) {
        const PortAccess& a = accesses[i];
        if (a.direction == PortDirection::in && a.port == 0x226) ++statusReads;
        if (a.direction == PortDirection::out && a.port == 0x323 && a.value == 0x8F) ++reportReads;
    }
    EXPECT_EQ(statusReads, 256u);
    EXPECT_EQ(reportReads, 256u * 64u);
    EXPECT_EQ(rig.frame(), 2000u);
}

TEST(Lifecycle, InterruptEntryIgnoresAnEmptyDevice) {
    CardRig rig;
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    rig.device().shutdown();
    ASSERT_EQ(activeDevice.load(), nullptr);
    rig.trace().clear();
    interruptEntry();
    EXPECT_EQ(rig.trace().size(), 0u);
}

TEST(Lifecycle, DestroyingAClosedDeviceWritesNoPort) {
    CardRig rig({}, std::nullopt);
    EXPECT_EQ(rig.device().open(4, 0), SND_ERR_NO_ENV);
    rig.destroyDevice();
    EXPECT_EQ(rig.trace().size(), 0u);

    CardRig never;
    never.destroyDevice();
    EXPECT_EQ(never.trace().size(), 0u);
}

TEST(Lifecycle, ShutdownResetsTheCardBeforeUnhookingAndForgetsTheDevice) {
    CardRig rig;
    ASSERT_EQ(rig.device().open(4, 0), SND_OK);
    EXPECT_EQ(activeDevice.load(), &rig.device());
    rig.trace().clear();
    rig.destroyDevice(); // the destructor shuts the open device down
    auto accesses = rig.trace().take();
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(describe(accesses[0]), "out8 0x220 0x0B"); // output off first
    size_t lastReset = 0, firstPic = accesses.size();
    for (size_t i = 0; i + 1 < accesses.size(); ++i) {
        if (accesses[i].port == 0x323 && accesses[i].value == 0x4C) lastReset = i;
        if (isPicPort(accesses[i].port) && firstPic == accesses.size()) firstPic = i;
    }
    EXPECT_LT(lastReset, firstPic);
    EXPECT_EQ(activeDevice.load(), nullptr);
    EXPECT_NE(rig.vectorRoutine(0x73), &interruptEntry);
}

} // namespace
} // namespace gf1::test

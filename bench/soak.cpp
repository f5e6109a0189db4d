// Soak: an hour of song time rendered offline through the whole path (loader, prepareSong with
// its uploads, the card's timer interrupts driving the sequencer, the driver's port traffic, the
// card's engine). Prints the ticks the timer delivered against the song time at the song's
// tempo, every interval between two ticks checked against its timer period, and the process's
// resident memory at the start and at the end.
//   soak [FILE] [SECONDS]   default: the corpus's sdlbasic--lizard.mod (tempo 125), 3600 s
#include "device/gus/GusDevice.h"
#include "emu/BaseClock.h"
#include "emu/Machine.h"
#include "platform/hosted/HostedPlatform.h"
#include "sequencer/Player.h"
#include "song/DsmSong.h"
#include "song/ModSong.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t BLOCK_FRAMES = 4096;

// Resident set size in KB, from /proc/self/status.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Sits between the driver and the machine's ports and recognises the end of each timer tick:
// the interrupt service acknowledges the timer by writing 0 and then the enable value to
// register 0x45, without selecting it again in between; nothing else writes that pair.
//
// Each interval between two ticks is checked against the timer's period. The GF1 reloads a
// timer from its register when it overflows, so the count the service writes at one tick sets
// the interval after the next one. Both timers run from startTimer on and only the one in use
// interrupts: the first interval after the service switches between them (tempo crossing 125)
// ends wherever the other timer's free-running count happens to overflow, and is only counted.
class TickCounter : public gf1::PortIo {
public:
    TickCounter(gf1::PortIo& inner, gf1::Machine& machine)
        : inner_(inner), machine_(machine),
          selectPort_(uint16_t(machine.config().basePort + 0x103)),     // register select
          dataHighPort_(uint16_t(machine.config().basePort + 0x105)) {} // data high

    uint8_t in8(uint16_t port) override { return inner_.in8(port); }
    uint16_t in16(uint16_t port) override { return inner_.in16(port); }
    void out16(uint16_t port, uint16_t value) override { inner_.out16(port, value); }
    void out8(uint16_t port, uint8_t value) override {
        if (port == selectPort_) {
            selected_ = value;
            acknowledged_ = false;
        } else if (port == dataHighPort_) {
            // 0x46, 0x47: timer 1 and 2 counts; 0x45: timer control
            if (selected_ == 0x46 || selected_ == 0x47) reload_[selected_ - 0x46] = value;
            if (selected_ == 0x45) {
                if (value == 0)
                    acknowledged_ = true;
                else if (acknowledged_)
                    countTick(value);
            }
        }
        inner_.out8(port, value);
    }

    uint64_t ticks = 0;
    uint64_t regular = 0;          // intervals within one frame of their timer period
    uint64_t afterSwitch = 0;      // the first interval on the other timer
    uint64_t irregular = 0;        // any other interval: a fault
    uint64_t largestDeviation = 0; // base-clock ticks, over the regular intervals
    double nominalSeconds = 0;     // 2.5 / tempo for each tick counted
    int lowestTempo = 255, highestTempo = 0;

private:
    // The service of the interrupt that ends the interval governed by the timer armed at the
    // previous tick; it arms `enable` (4: timer 1 of 80 us steps, 8: timer 2 of 320 us) for the
    // next interval.
    void countTick(uint8_t enable) {
        acknowledged_ = false;
        const int timer = armed_;
        const uint64_t step = timer == 0 ? gf1::TIMER1_STEP_TICKS : gf1::TIMER2_STEP_TICKS;
        const uint64_t now = machine_.ticks();
        if (timer != previouslyArmed_) {
            ++afterSwitch;
        } else {
            const uint64_t expected = uint64_t(0x100 - loadedAtOverflow_[timer]) * step;
            const uint64_t measured = now - lastTickAt_;
            const uint64_t deviation =
                measured > expected ? measured - expected : expected - measured;
            if (deviation < gf1::frameTicks(uint32_t(frameVoices()))) {
                ++regular;
                largestDeviation = std::max(largestDeviation, deviation);
            } else {
                ++irregular;
            }
        }
        // This overflow loaded what the previous service wrote; this one's writes count later.
        std::copy(written_, written_ + 2, loadedAtOverflow_);
        std::copy(reload_, reload_ + 2, written_);
        previouslyArmed_ = armed_;
        armed_ = enable == 0x08 ? 1 : 0;
        lastTickAt_ = now;
        ++ticks;
        nominalSeconds += 2.5 / gf1::player.tempo;
        lowestTempo = std::min(lowestTempo, int(gf1::player.tempo));
        highestTempo = std::max(highestTempo, int(gf1::player.tempo));
    }
    // A frame lasts one slot per active voice; the rate is 617 400 Hz over the voices.
    int frameVoices() { return int(std::lround(617400.0 / machine_.frameRateHz())); }

    gf1::PortIo& inner_;
    gf1::Machine& machine_;
    const uint16_t selectPort_, dataHighPort_;
    uint8_t selected_ = 0;
    bool acknowledged_ = false;
    uint8_t reload_[2] = {6, 0}; // as open and the card reset leave them
    uint8_t written_[2] = {6, 0};
    uint8_t loadedAtOverflow_[2] = {6, 0};
    int armed_ = 0; // startTimer arms timer 1 at the count of tempo 125
    int previouslyArmed_ = 0;
    uint64_t lastTickAt_ = 0; // the timers start with the machine's clock at 0
};

std::unique_ptr<gf1::Song> loadSong(const std::string& path) {
    const bool dsm = path.size() >= 3 && path.compare(path.size() - 3, 3, "dsm") == 0;
    std::unique_ptr<gf1::Song> song;
    if (dsm)
        song = std::make_unique<gf1::DsmSong>(path.c_str());
    else
        song = std::make_unique<gf1::ModSong>(path.c_str());
    if (gf1::SoundError result = song->load(); result != gf1::SND_OK) {
        std::fprintf(stderr, "soak: %s: %s\n", path.c_str(), gf1::errorMessage(result));
        return nullptr;
    }
    return song;
}

} // namespace

int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : std::string(GF1PLAY_CORPUS) + "/sdlbasic--lizard.mod";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3600.0;
    if (argc > 3 || !(seconds > 0)) {
        std::fprintf(stderr, "usage: soak [FILE] [SECONDS]\n");
        return 2;
    }

    const long rssBeforeKb = residentKb();
    std::unique_ptr<gf1::Song> song = loadSong(path);
    if (!song) return 1;

    gf1::Machine machine;
    gf1::HostedPlatform hosted(machine);
    TickCounter counter(hosted.ports(), machine);
    gf1::Platform platform{counter, hosted.interrupts(), hosted.vectors(),
                           hosted.platform().environment};
    gf1::GusDevice device(platform);
    if (gf1::SoundError result = device.prepareSong(*song, 0); result != gf1::SND_OK) {
        std::fprintf(stderr, "soak: %s\n", gf1::errorMessage(result));
        return 1;
    }

    const double rateHz = machine.frameRateHz();
    const uint64_t totalFrames = uint64_t(std::llround(seconds * rateHz));
    std::vector<int16_t> block(BLOCK_FRAMES * 2);
    // The song must still be sounding at the end: the level of the last tenth is shown too.
    const uint64_t lastTenthFrom = totalFrames - totalFrames / 10;
    int peak = 0, lastTenthPeak = 0;
    long rssStartKb = 0;
    const auto started = Clock::now();
    device.startSong(*song);
    for (uint64_t done = 0; done < totalFrames;) {
        const size_t frames = size_t(std::min<uint64_t>(BLOCK_FRAMES, totalFrames - done));
        machine.render(block.data(), frames);
        int blockPeak = 0;
        for (size_t i = 0; i < 2 * frames; ++i)
            blockPeak = std::max(blockPeak, std::abs(int(block[i])));
        peak = std::max(peak, blockPeak);
        if (done >= lastTenthFrom) lastTenthPeak = std::max(lastTenthPeak, blockPeak);
        done += frames;
        // The first block has touched every buffer the run uses.
        if (rssStartKb == 0) rssStartKb = residentKb();
    }
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    device.stopSong(*song);
    const long rssEndKb = residentKb();
    const gf1::SoundError freed = device.freeSong(*song);

    const double songSeconds = double(totalFrames) / rateHz;
    std::printf("soak: %s\n", path.c_str());
    std::printf("  song time rendered   %.3f s (%llu frames at %.3f Hz, %d voices)\n", songSeconds,
                static_cast<unsigned long long>(totalFrames), rateHz, device.voiceCount);
    std::printf("  wall time            %.2f s (%.0f x real time)\n", wallSeconds,
                songSeconds / wallSeconds);
    std::printf("  peak level           %d, in the last tenth %d\n", peak, lastTenthPeak);
    std::printf("  tempo                %d..%d\n", counter.lowestTempo, counter.highestTempo);
    if (counter.lowestTempo == counter.highestTempo)
        std::printf("  ticks expected       %.1f (song time x tempo x 0.4)\n",
                    songSeconds * counter.lowestTempo * 0.4);
    std::printf("  ticks delivered      %llu (machine interrupts %llu)\n",
                static_cast<unsigned long long>(counter.ticks),
                static_cast<unsigned long long>(machine.interruptsDelivered()));
    std::printf("  ticks' nominal time  %.6f s (2.5 / tempo each), song time %+.6f s from it\n",
                counter.nominalSeconds, songSeconds - counter.nominalSeconds);
    std::printf("  tick intervals       %llu at their timer period (largest deviation %.1f us), "
                "%llu first after a timer switch, %llu irregular\n",
                static_cast<unsigned long long>(counter.regular),
                double(counter.largestDeviation) * 1e6 / double(gf1::BASE_CLOCK_HZ),
                static_cast<unsigned long long>(counter.afterSwitch),
                static_cast<unsigned long long>(counter.irregular));
    std::printf("  resident memory      %ld KB before loading, %ld KB at the start, %ld KB at the "
                "end (%+ld KB)\n",
                rssBeforeKb, rssStartKb, rssEndKb, rssEndKb - rssStartKb);
    std::printf("  freeSong             %s\n", freed == gf1::SND_OK ? "ok" : "failed");
    return freed == gf1::SND_OK ? 0 : 1;
}

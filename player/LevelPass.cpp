// The level pass renders block by block like --render, but keeps nothing of the frames: the
// chip's meter sees every sum before the DAC clamps it.
#include "player/LevelPass.h"

#include "device/gus/GusDevice.h"
#include "emu/Machine.h"
#include "emu/gf1/VolumeLaw.h"
#include "platform/StopSignals.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/CardRun.h"
#include "player/OutputLevel.h"
#include "sequencer/PlayState.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace gf1 {

namespace {

constexpr double FULL_SCALE = 32768;
constexpr size_t BLOCK_FRAMES = 4096;
constexpr int LOUD_CHANNEL_VOLUME = 64;
// A search that has not settled by then keeps the loudest volume it found within the target.
constexpr int MAX_PASSES = 6;

int32_t peakAtDbfs(double dbfs) {
    return int32_t(std::floor(FULL_SCALE * std::pow(10.0, dbfs / 20)));
}

// The gain a channel of volume index `index` holds on the card: once a ramp has ended the driver
// sets the voice to the table's value exactly.
double gainOfIndex(int index) {
    return double(volumeGain(uint32_t(GusDevice::volumeTable[size_t(index)]) >> 4));
}

// The gain of a loud channel at master volume `volume`. The loudest moments of a song come from
// its loud notes; quiet channels lose more to the rounding down of the scaled volume, which
// only adds headroom.
double loudGain(int volume) {
    return gainOfIndex(LOUD_CHANNEL_VOLUME * volume / FULL_MASTER_VOLUME);
}

bool withinTarget(double peak) {
    return peak <= levelTargetPeak();
}

} // namespace

int32_t levelTargetPeak() {
    static const int32_t target = peakAtDbfs(LEVEL_TARGET_DBFS);
    return target;
}

int masterVolumeFor(int32_t peakAtFull) {
    if (withinTarget(peakAtFull)) return FULL_MASTER_VOLUME;
    const double full = loudGain(FULL_MASTER_VOLUME);
    for (int volume = FULL_MASTER_VOLUME - 1; volume > 0; --volume)
        if (withinTarget(peakAtFull * loudGain(volume) / full)) return volume;
    return 1;
}

LevelSearch::LevelSearch(int32_t peakAtFull) {
    passes_ = 1;
    if (withinTarget(peakAtFull)) {
        fits_ = FULL_MASTER_VOLUME;
        fitsPeak_ = peakAtFull;
        choose(FULL_MASTER_VOLUME);
        return;
    }
    tooLoud_ = FULL_MASTER_VOLUME;
    volume_ = masterVolumeFor(peakAtFull);
}

void LevelSearch::choose(int volume) {
    volume_ = volume;
    done_ = true;
}

void LevelSearch::measured(int32_t peak) {
    if (done_) return;
    ++passes_;
    const int at = volume_;
    const double gain = loudGain(at);
    if (withinTarget(peak)) {
        if (at > fits_) {
            fits_ = at;
            fitsPeak_ = peak;
        }
        if (peak >= peakAtDbfs(LEVEL_FLOOR_DBFS) || passes_ >= MAX_PASSES) return choose(fits_);
        // Landed low: the loudest volume that should still fit, but no further than halfway to
        // one that was too loud. The foresight follows loud channels only, and where quieter
        // channels make the peak, a step up can be louder by more than it foresees.
        int louder = at;
        const int halfway = (at + std::min(tooLoud_, FULL_MASTER_VOLUME + 1)) / 2;
        for (int volume = at + 1; volume <= halfway; ++volume)
            if (withinTarget(peak * loudGain(volume) / gain)) louder = volume;
        if (louder == at) return choose(fits_);
        volume_ = louder;
        return;
    }
    tooLoud_ = std::min(tooLoud_, at);
    if (at <= 1) return choose(1); // nothing quieter that still sounds
    int quieter = 1;
    for (int volume = at - 1; volume > 1; --volume)
        if (withinTarget(peak * loudGain(volume) / gain)) {
            quieter = volume;
            break;
        }
    // Between a volume that fitted and this one, no further down than halfway; never down to
    // what was measured to fit, nor past the passes a search may take.
    if (fits_ > 0) quieter = std::max(quieter, (fits_ + at + 1) / 2);
    if (quieter <= fits_ || quieter >= at || (passes_ >= MAX_PASSES && fits_ > 0))
        return choose(fits_);
    volume_ = quieter;
}

std::optional<int32_t> peakAt(Song& song, const LevelRun& run, int volume) {
    Machine machine(run.config, MachineThreads::One);
    HostedPlatform hosted(machine);
    GusDevice device(hosted.platform());
    device.songVoiceLimit = run.poolVoices;
    PlayState keep(song);
    const int songVolume = song.getMasterVolume();
    CardRun card(device, machine, song, run.extraVoices, volume);
    if (card.result() != SND_OK) {
        card.session()
            .endAfterFailure(); // the samples' loops read as loaded again for the real run
        song.setMasterVolume(songVolume);
        return std::nullopt;
    }
    machine.card().chip().meterMix(true);
    std::unique_ptr<OutputConversion> conversion;
    if (run.conversion) conversion = run.conversion(card.rateHz());
    card.start(run.seconds);
    std::vector<int16_t> block(BLOCK_FRAMES * 2), converted;
    OutputLevel convertedLevel;
    // A stop signal (installed by the caller) cuts the pass short; the run then ends at once.
    while (card.frame() < card.totalFrames() && !stopRequested()) {
        const size_t frames = card.render(block.data(), BLOCK_FRAMES);
        if (conversion) {
            converted.clear();
            conversion->process(block.data(), frames, converted);
            convertedLevel.add(converted.data(), converted.size());
        }
    }
    const bool whole = card.frame() == card.totalFrames();
    if (conversion) {
        converted.clear();
        conversion->drain(converted);
        convertedLevel.add(converted.data(), converted.size());
    }
    card.end();
    song.setMasterVolume(songVolume);
    if (!whole) return std::nullopt;
    return std::max(machine.card().chip().takeMixPeak(), convertedLevel.peak);
}

std::optional<LevelFinding> findLevel(Song& song, const LevelRun& run, const GuessCheck& check) {
    const std::optional<int32_t> atFull = peakAt(song, run, FULL_MASTER_VOLUME);
    if (!atFull) return std::nullopt;
    LevelSearch search(*atFull);
    while (!search.done()) {
        const std::optional<int32_t> measured =
            check ? check(search.volume()) : peakAt(song, run, search.volume());
        if (!measured) return std::nullopt;
        search.measured(*measured);
    }
    return LevelFinding{search.volume(), *atFull, search.peak(), search.passes()};
}

} // namespace gf1

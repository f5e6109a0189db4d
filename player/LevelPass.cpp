// The level pass renders block by block like --render, but keeps nothing of the frames: the
// chip's meter sees every sum before the DAC clamps it.
#include "player/LevelPass.h"

#include "device/gus/GusDevice.h"
#include "emu/gf1/VolumeLaw.h"
#include "platform/StopSignals.h"
#include "platform/hosted/HostedPlatform.h"
#include "player/SongSession.h"
#include "sequencer/PlayState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gf1 {

namespace {

constexpr int32_t FULL_SCALE = 32767;
// Headroom left below full scale for what the foresight misses (a ramp, a sum in other phase).
constexpr double TARGET_DB = -0.2;
constexpr size_t BLOCK_FRAMES = 4096;
constexpr int LOUD_CHANNEL_VOLUME = 64;

// The gain a channel of volume index `index` holds on the card: once a ramp has ended the driver
// sets the voice to the table's value exactly.
double gainOfIndex(int index) {
    return double(volumeGain(uint32_t(GusDevice::volumeTable[size_t(index)]) >> 4));
}

// How much of its gain at 255 a loud channel keeps at `volume`, at the worst of the loud channel
// volumes. The loudest moments of a song come from its loud notes; quiet channels lose more to
// the rounding down of the scaled volume, which only adds headroom.
double worstGainRatio(int volume) {
    double worst = 0;
    for (int v = LOUD_CHANNEL_VOLUME; v <= 64; ++v)
        worst = std::max(worst, gainOfIndex(v * volume / FULL_MASTER_VOLUME) / gainOfIndex(v));
    return worst;
}

} // namespace

int masterVolumeFor(int32_t peakAtFull) {
    const double target = FULL_SCALE * std::pow(10.0, TARGET_DB / 20);
    if (peakAtFull <= target) return FULL_MASTER_VOLUME;
    for (int volume = FULL_MASTER_VOLUME - 1; volume > 0; --volume)
        if (peakAtFull * worstGainRatio(volume) <= target) return volume;
    return 1;
}

std::optional<LevelFinding> findLevel(Song& song, const CardConfig& config, int extraVoices,
                                      double seconds) {
    Machine machine(config, MachineThreads::One);
    HostedPlatform hosted(machine);
    GusDevice device(hosted.platform());
    PlayState keep(song);
    const int songVolume = song.getMasterVolume();
    song.setMasterVolume(FULL_MASTER_VOLUME);
    machine.prefaultCardMemory();
    SongSession session(device, song, extraVoices);
    if (session.result() != SND_OK) {
        session.endAfterFailure(); // the samples' loops read as loaded again for the real run
        song.setMasterVolume(songVolume);
        return std::nullopt;
    }
    machine.releaseZeroCardPages();
    machine.card().chip().meterMix(true);
    session.start();
    const uint64_t total = uint64_t(std::llround(std::max(seconds, 0.0) * machine.frameRateHz()));
    std::vector<int16_t> block(BLOCK_FRAMES * 2);
    // A stop signal (installed by the caller) cuts the pass short; the run then ends at once.
    for (uint64_t done = 0; done < total && !stopRequested();) {
        const size_t frames = size_t(std::min<uint64_t>(BLOCK_FRAMES, total - done));
        machine.render(block.data(), frames);
        done += frames;
    }
    session.end();
    song.setMasterVolume(songVolume);
    const int32_t peak = machine.card().chip().takeMixPeak();
    return LevelFinding{masterVolumeFor(peak), peak};
}

} // namespace gf1

// The order matters only where it reaches the frames: the master volume before the driver sets
// up the voices, the rate read once prepare has set the voice count, the length counted in
// frames of that rate.
#include "player/CardRun.h"

#include <algorithm>
#include <cmath>

namespace gf1 {

RunLength runLength(double songSeconds, double seconds, bool loop, double maxSeconds) {
    const double limit = seconds > 0 ? seconds : maxSeconds;
    const double played = loop          ? limit
                          : seconds > 0 ? std::min(seconds, songSeconds)
                                        : std::min(songSeconds, maxSeconds);
    return {played, std::min(played, songSeconds)};
}

CardRun::CardRun(SoundDevice& device, Machine& machine, Song& song, int32_t extraVoices, int volume)
    : machine_(machine) {
    song.setMasterVolume(volume);
    machine.prefaultCardMemory();
    session_.emplace(device, song, extraVoices);
    if (session_->result() != SND_OK) return;
    machine.releaseZeroCardPages();
    rateHz_ = machine.frameRateHz();
}

uint64_t CardRun::framesOf(double seconds) const {
    return uint64_t(std::llround(std::max(seconds, 0.0) * rateHz_));
}

void CardRun::start(double seconds) {
    if (result() != SND_OK || started_) return;
    totalFrames_ = framesOf(seconds);
    session_->start();
    startFrame_ = machine_.frame();
    started_ = true;
}

size_t CardRun::render(int16_t* interleavedStereo, size_t frames) {
    if (!started_) return 0;
    frames = size_t(std::min<uint64_t>(frames, totalFrames_ - frame()));
    if (frames > 0) machine_.render(interleavedStereo, frames);
    return frames;
}

} // namespace gf1

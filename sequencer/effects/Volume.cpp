// Volume effects: slides, tremolo, set volume, fine steps, note cut and sample volume up.
#include "sequencer/Player.h"
#include "sequencer/effects/Actions.h"
#include "sequencer/effects/Waveforms.h"

#include <algorithm>

namespace gf1::effects {

namespace {

void takeVolume(Channel& channel, int volume) {
    channel.volume = int8_t(std::clamp(volume, 0, MAX_VOLUME));
    channel.outVolume = channel.volume;
}

} // namespace

void playTremolo(Channel& channel) {
    if (channel.paramY != 0) channel.tremoloDepth = channel.paramY;
    if (channel.paramX != 0) channel.tremoloSpeed = uint8_t(channel.paramX * 4);
    int delta =
        (waveAmplitude(channel.waveforms >> 4, channel.tremoloPos) * channel.tremoloDepth) >> 6;
    int out = channel.tremoloPos >= 0 ? channel.volume + delta : channel.volume - delta;
    channel.outVolume = int8_t(std::clamp(out, 0, MAX_VOLUME));
    channel.tremoloPos = int8_t(uint8_t(channel.tremoloPos + channel.tremoloSpeed));
}

// Both nibbles apply on every step, so a parameter with both set slides by their difference.
void slideVolume(Channel& channel) {
    takeVolume(channel, channel.volume + channel.paramX - channel.paramY);
}

void setVolume(Channel& channel) {
    takeVolume(channel, channel.param);
}

void setTremoloWaveform(Channel& channel) {
    channel.waveforms = uint8_t((channel.waveforms & 0x0F) | channel.paramY << 4);
}

void raiseVolumeFine(Channel& channel) {
    takeVolume(channel, channel.volume + channel.paramY);
}

void lowerVolumeFine(Channel& channel) {
    takeVolume(channel, channel.volume - channel.paramY);
}

void cutNote(Channel& channel) {
    if (player.currentTick >= channel.paramY) takeVolume(channel, 0);
}

// Rises towards the sample's own default volume and stops there.
void raiseSampleVolume(Channel& channel) {
    if (player.sampleCount == 0) return;
    int ceiling = player.samples[channel.sample].volume;
    takeVolume(channel, std::min(channel.volume + channel.paramY, ceiling));
}

} // namespace gf1::effects

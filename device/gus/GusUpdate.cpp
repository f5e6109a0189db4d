// After each tick: each song channel's pitch, volume and pan to its voice, new notes after a
// fade; and single samples played and stopped beside the song.
#include "device/gus/GusDevice.h"

#include "sequencer/Player.h"

namespace gf1 {

void GusDevice::setChannelFrequency(const Channel& channel, uint32_t rateShift) {
    if (player.pitchInHertz != 0)
        gf1Write16(0x01, frequencyValue(channel.outFrequency, rateShift)); // frequency control
    else if (rateShift != 0 && channel.outPeriod > 0)
        gf1Write16(0x01, frequencyValue(uint32_t(3546895 / channel.outPeriod), rateShift));
    else
        setFrequency(channel.outPeriod);
}

uint8_t GusDevice::scaledVolume(const Channel& channel) const {
    return uint8_t((int32_t(channel.outVolume) * player.masterVolume) / 255);
}

void GusDevice::updateVoices() {
    settleRamps(); // the ramps of the last tick have ended by now
    for (int32_t n = 0; n < player.channelCount && n < MAX_CHANNELS; ++n) {
        Channel& channel = player.channels[n];
        selectVoice(n);
        if (channel.trigger != 0) {
            const uint16_t volume = gf1Read16(0x89); // current volume (read)
            // At or below volumeTable[0] (the floor of every ramp) a fade has nothing left to
            // ramp and no ramp-end interrupt would ever come, so the note starts now. The floor
            // is above 1600, so every voice below that silence threshold is covered too.
            if (volume <= volumeTable[0])
                retriggerVoice(n);
            else
                rampVolume(0, 0x20); // fade out; the ramp's end interrupt starts the note
            continue;
        }
        if (channel.outVolume != int8_t(channel.lastVolume)) {
            rampVolume(scaledVolume(channel), 0);
            channel.lastVolume = uint8_t(channel.outVolume);
        }
        setChannelFrequency(channel, voiceRateShift_[size_t(n)]);
        setPan(channel.pan);
    }
}

void GusDevice::retriggerVoice(int32_t voice) {
    Channel& channel = player.channels[voice];
    selectVoice(voice);
    if (channel.trigger == 0) return;
    channel.trigger = 0;
    haltVoice();
    // A note whose sample is not on the card (no data, never uploaded) stays halted.
    if (player.samples == nullptr || channel.sample >= player.sampleCount) return;
    const Sample& sample = player.samples[channel.sample];
    if (sample.cardAddress == 0) return;

    voiceRateShift_[size_t(voice) & 0x1F] = sample.rateShift;
    setChannelFrequency(channel, sample.rateShift);
    setPan(channel.pan);
    channel.lastVolume = uint8_t(channel.outVolume);
    rampVolume(scaledVolume(channel), 0); // from the present volume: the note fades in

    const uint32_t end = sample.loopLength;
    uint32_t current = sample.cardAddress + sample.heldOffset(uint32_t(channel.sampleOffset));
    // An offset at or past the end would start the voice outside its start and end registers:
    // a looped sample goes on at its loop start, an unlooped one starts at its end, silent.
    if (current >= end || current < sample.cardAddress)
        current = (sample.flags & SAMPLE_LOOPED) != 0 ? sample.loopStart : end;
    startVoice(setVoiceAddresses(current, sample.loopStart, end, sample.flags));
}

void GusDevice::playSample(int32_t voice, int32_t pan, Sample& sample) {
    // Only on a voice taken from the bitmap of an open device, and only a sample on the card
    // (its end address inside memory, not before its start): anything else would play whatever
    // the card holds at address 0 or beyond the sample.
    if (initialized == 0 || voice < 0 || voice >= voiceCount || voice >= 32) return;
    if ((voiceMap & (uint32_t(1) << voice)) == 0) return;
    if (sample.cardAddress == 0 || sample.length == 0 || sample.loopLength > heap.bytes ||
        sample.loopStart < sample.cardAddress || sample.loopLength < sample.loopStart ||
        sample.loopLength - sample.cardAddress > sample.length)
        return;
    pan &= 0x0F;
    auto off = interruptsOff();
    selectVoice(voice);
    rampVolume(0, 0);
    haltVoice();
    setPan(uint8_t(pan));
    rampVolume(sample.volume, 0); // the sample's own volume, not scaled by the master volume
    voiceRateShift_[size_t(voice)] = sample.rateShift;
    if (sample.rateShift != 0 && sample.period > 0)
        gf1Write16(0x01, frequencyValue(uint32_t(3546895 / sample.period), sample.rateShift));
    else
        setFrequency(sample.period);
    startVoice(
        setVoiceAddresses(sample.cardAddress, sample.loopStart, sample.loopLength, sample.flags));
}

void GusDevice::stopVoice(int32_t voice) {
    if (initialized == 0 || voice < 0 || voice >= voiceCount || voice >= 32) return;
    auto off = interruptsOff();
    selectVoice(voice);
    rampVolume(0, 0); // goes on after the halt
    haltVoice();
}

} // namespace gf1

// After each tick: each song voice's pitch, volume and pan from the sequencer's voice table, new
// notes after a fade; and single samples played and stopped beside the song.
#include "device/gus/GusDevice.h"

#include "sequencer/Player.h"

namespace gf1 {

void GusDevice::setVoiceFrequency(const VoiceOutput& output, uint32_t rateShift) {
    if ((output.flags & VOICE_PITCH_IN_HERTZ) != 0)
        gf1Write16(0x01, frequencyValue(uint32_t(output.pitch), rateShift)); // frequency control
    else
        setFrequency(output.pitch, rateShift);
}

uint8_t GusDevice::scaledVolume(int8_t volume) const {
    return uint8_t((int32_t(volume) * player.masterVolume) / 255);
}

void GusDevice::updateVoices() {
    settleRamps(); // the ramps of the last tick have ended by now
    const VoiceTable& table = player.voices;
    for (int32_t n = 0; n < table.count && n < MAX_VOICES; ++n) {
        const VoiceOutput& output = table.voices[n];
        VoiceState& state = voiceStates_[size_t(n)];
        if ((output.flags & VOICE_RESTING) != 0 && output.trigger == 0 && !state.noteWaiting &&
            state.lastVolume == 0 && output.volume == 0) {
            // Ramped down, nothing to hear: once the ramp has ended the voice stops, so the card
            // has one voice fewer to move through its sample.
            if (state.running) {
                selectVoice(n);
                if ((gf1Read8(0x8D) & 0x01) != 0) { // volume ramp control (read): ramp stopped
                    haltVoice();
                    state.running = false;
                }
            }
            continue;
        }
        selectVoice(n);
        if (output.trigger != 0) state.noteWaiting = true;
        if (state.noteWaiting) {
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
        if (output.volume != state.lastVolume) {
            rampVolume(scaledVolume(output.volume), 0);
            state.lastVolume = output.volume;
        }
        setVoiceFrequency(output, state.rateShift);
        setPan(output.pan);
        if (state.sustained && (output.flags & VOICE_SUSTAIN_LOOP) == 0) releaseSustain(n);
    }
}

void GusDevice::releaseSustain(int32_t voice) {
    VoiceState& state = voiceStates_[size_t(voice)];
    state.sustained = false;
    const Sample* sample = state.sample;
    if (sample == nullptr || sample->cardAddress == 0) return;
    // The voice goes on from where it is, forward, in the sample's own loop or to its end.
    startVoice(setLoopAddresses(sample->loopStart, sample->loopLength, sample->flags));
}

void GusDevice::retriggerVoice(int32_t voice) {
    if (voice < 0 || voice >= MAX_VOICES) return;
    selectVoice(voice);
    VoiceState& state = voiceStates_[size_t(voice)];
    if (!state.noteWaiting) return;
    state.noteWaiting = false;
    haltVoice();
    state.running = false;
    // The table as the last tick left it: the note's sample, offset, pitch, volume and pan.
    const VoiceOutput& output = player.voices.voices[voice];
    // A note whose sample is not on the card (no data, never uploaded) stays halted.
    if (output.sample == nullptr || output.sample->cardAddress == 0) return;
    const Sample& sample = *output.sample;

    state.rateShift = sample.rateShift;
    setVoiceFrequency(output, sample.rateShift);
    setPan(output.pan);
    state.lastVolume = output.volume;
    rampVolume(scaledVolume(output.volume), 0); // from the present volume: the note fades in

    uint32_t start = sample.loopStart, end = sample.loopLength;
    uint8_t flags = sample.flags;
    state.sample = &sample;
    state.sustained = (output.flags & VOICE_SUSTAIN_LOOP) != 0 &&
                      output.sustainStart < output.sustainEnd &&
                      output.sustainEnd <= sample.fullRateLength();
    if (state.sustained) {
        // Until the note off, the sustain loop instead of the sample's own.
        start = sample.cardAddress + sample.heldOffset(output.sustainStart);
        end = sample.cardAddress + sample.heldOffset(output.sustainEnd);
        flags = uint8_t((flags & ~SAMPLE_BIDIRECTIONAL) | SAMPLE_LOOPED);
        if ((output.flags & VOICE_SUSTAIN_PINGPONG) != 0) flags |= SAMPLE_BIDIRECTIONAL;
    }
    uint32_t current = sample.cardAddress + sample.heldOffset(uint32_t(output.offset));
    // An offset at or past the end would start the voice outside its start and end registers:
    // a looped sample goes on at its loop start, an unlooped one starts at its end, silent.
    if (current >= end || current < sample.cardAddress)
        current = (flags & SAMPLE_LOOPED) != 0 ? start : end;
    startVoice(setVoiceAddresses(current, start, end, flags));
    state.running = true;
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
    voiceStates_[size_t(voice)].rateShift = sample.rateShift;
    setFrequency(sample.period, sample.rateShift);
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

// Voice addresses back to samples: a 16-bit voice addresses words within its 256 KB bank, so a
// sample's byte address is brought to that form before it is compared.
#include "web/VoiceRecord.h"

#include "web/WebPlayer.h"

#include <algorithm>

namespace gf1 {

namespace {

// The card's address of a sample's first frame: bytes for 8-bit data, and for 16-bit data the
// bank bits (18 and 19) kept with the word offset within the bank below them.
uint32_t firstFrame(const Sample& sample) {
    const uint32_t at = sample.cardAddress;
    if ((sample.flags & SAMPLE_16BIT) == 0) return at;
    return ((at >> 1) & 0x1FFFF) | (at & 0xC0000);
}

uint32_t framesOf(const Sample& sample) {
    return (sample.flags & SAMPLE_16BIT) != 0 ? sample.length / 2 : sample.length;
}

} // namespace

int sampleAt(const Song& song, uint32_t address, bool data16) {
    const uint32_t frame = address >> 9;
    for (int k = 0; k < song.sampleCount && song.samples != nullptr; ++k) {
        const Sample& sample = song.samples[k];
        if (sample.length == 0 || sample.cardAddress == 0) continue;
        if (((sample.flags & SAMPLE_16BIT) != 0) != data16) continue;
        const uint32_t first = firstFrame(sample);
        // A loop's end may be the sample's last frame plus one.
        if (frame >= first && frame <= first + framesOf(sample)) return k;
    }
    return -1;
}

int voiceRecord(const Gf1Chip& chip, const Song& song, uint64_t frame, int32_t* out) {
    const int count = int(chip.activeVoices());
    out[GF1_VOICES_FRAME_LOW] = int32_t(uint32_t(frame));
    out[GF1_VOICES_FRAME_HIGH] = int32_t(uint32_t(frame >> 32));
    out[GF1_VOICES_COUNT] = count;
    for (int n = 0; n < count; ++n) {
        const Voice& voice = chip.voice(uint32_t(n));
        int32_t* field = out + GF1_VOICES_HEADER + n * GF1_VOICE_FIELDS;
        const uint32_t low = std::min(voice.start, voice.end);
        const uint32_t high = std::max(voice.start, voice.end);
        const bool data16 = (voice.control & voicebits::DATA16) != 0;
        const int sample = sampleAt(song, low, data16);
        field[GF1_VOICE_SAMPLE] = sample + 1;
        field[GF1_VOICE_CONTROL] = voice.control;
        field[GF1_VOICE_FREQUENCY] = voice.frequency;
        field[GF1_VOICE_VOLUME] = voice.volume;
        field[GF1_VOICE_RAMP_CONTROL] = voice.rampControl;
        field[GF1_VOICE_RAMP_RATE] = voice.rampRate;
        field[GF1_VOICE_RAMP_START] = int32_t(voice.rampLow());
        field[GF1_VOICE_RAMP_END] = int32_t(voice.rampHigh());
        field[GF1_VOICE_PAN] = voice.pan;
        if (sample < 0) {
            field[GF1_VOICE_POSITION] = field[GF1_VOICE_LOOP_START] = field[GF1_VOICE_LOOP_END] =
                -1;
            continue;
        }
        const int32_t first = int32_t(firstFrame(song.samples[sample]));
        field[GF1_VOICE_POSITION] = int32_t((voice.position & POSITION_MASK) >> 9) - first;
        field[GF1_VOICE_LOOP_START] = int32_t(low >> 9) - first;
        field[GF1_VOICE_LOOP_END] = int32_t(high >> 9) - first;
    }
    return count;
}

} // namespace gf1

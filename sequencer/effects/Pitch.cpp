// Pitch effects: portamento, tone portamento, vibrato, arpeggio, fine slides and finetune.
#include "sequencer/Player.h"
#include "sequencer/effects/Actions.h"
#include "sequencer/effects/Waveforms.h"
#include "song/PeriodTable.h"

#include <algorithm>

namespace gf1::effects {

namespace {

// The MOD slides keep to the three octaves of the original trackers; the DSM ones and the
// sub-commands of 8 use the whole period table.
constexpr int32_t MOD_HIGHEST_PERIOD = 113;
constexpr int32_t MOD_LOWEST_PERIOD = 856;
constexpr int32_t TABLE_HIGHEST_PERIOD = 54;
constexpr int32_t TABLE_LOWEST_PERIOD = 1814;

// Each slide clamps only in its own direction: a note already past the limit it slides towards
// lands on that limit with the first step.
void lowerPeriod(Channel& channel, int32_t step, int32_t limit) {
    channel.period = std::max(channel.period - step, limit);
    channel.outPeriod = channel.period;
}

void raisePeriod(Channel& channel, int32_t step, int32_t limit) {
    channel.period = std::min(channel.period + step, limit);
    channel.outPeriod = channel.period;
}

void stepTonePortamento(Channel& channel) {
    if (channel.portaTarget == 0) return; // no slide running
    bool reached;
    if (channel.portaDown == 0) {
        channel.period += channel.portaSpeed;
        reached = channel.period >= channel.portaTarget;
    } else {
        channel.period -= channel.portaSpeed;
        reached = channel.period <= channel.portaTarget;
    }
    if (reached) {
        channel.period = channel.portaTarget;
        channel.portaTarget = 0;
    }
    if (channel.glissando == 0) {
        channel.outPeriod = channel.period;
        return;
    }
    int n = findNoteAtOrAbove(channel.finetuneBase, channel.period);
    if (n >= 0) channel.outPeriod = periodTable[channel.finetuneBase + n];
}

void stepVibrato(Channel& channel) {
    int delta =
        (waveAmplitude(channel.waveforms & 0x0F, channel.vibratoPos) * channel.vibratoDepth) >> 7;
    // Not clamped: a low period can give a negative output, which the voice layer keeps in range.
    channel.outPeriod = channel.vibratoPos >= 0 ? channel.period + delta : channel.period - delta;
    channel.vibratoPos = int8_t(uint8_t(channel.vibratoPos + channel.vibratoSpeed));
}

} // namespace

void playArpeggio(Channel& channel) {
    if (channel.param == 0) return;
    int k = player.currentTick % 3;
    // On ticks 3, 6, ... outPeriod keeps the previous tick's note: the base note sounds only on
    // the row's first tick.
    if (k == 0) return;
    int offset = k == 1 ? channel.paramX : channel.paramY;
    int n = findNoteAtOrAbove(channel.finetuneBase, channel.period);
    if (n < 0) return;
    channel.outPeriod = periodTable[channel.finetuneBase + std::min(n + offset, NOTES_PER_ROW - 1)];
}

void slidePeriodUp(Channel& channel) {
    lowerPeriod(channel, channel.param, MOD_HIGHEST_PERIOD);
}

void slidePeriodDown(Channel& channel) {
    raisePeriod(channel, channel.param, MOD_LOWEST_PERIOD);
}

void slideToNote(Channel& channel) {
    if (channel.param != 0) channel.portaSpeed = channel.param;
    stepTonePortamento(channel);
}

void playVibrato(Channel& channel) {
    if (channel.paramY != 0) channel.vibratoDepth = channel.paramY;
    if (channel.paramX != 0) channel.vibratoSpeed = uint8_t(channel.paramX * 4);
    stepVibrato(channel);
}

void slideToNoteAndVolume(Channel& channel) {
    stepTonePortamento(channel);
    slideVolume(channel);
}

void playVibratoAndSlideVolume(Channel& channel) {
    stepVibrato(channel);
    slideVolume(channel);
}

void slidePeriodUpWide(Channel& channel) {
    lowerPeriod(channel, channel.param, TABLE_HIGHEST_PERIOD);
}

void slidePeriodDownWide(Channel& channel) {
    raisePeriod(channel, channel.param, TABLE_LOWEST_PERIOD);
}

void slidePeriodUpFine(Channel& channel) {
    lowerPeriod(channel, channel.paramY, MOD_HIGHEST_PERIOD);
}

void slidePeriodDownFine(Channel& channel) {
    raisePeriod(channel, channel.paramY, MOD_LOWEST_PERIOD);
}

void setGlissando(Channel& channel) {
    channel.glissando = channel.paramY;
}

void setVibratoWaveform(Channel& channel) {
    channel.waveforms = uint8_t((channel.waveforms & 0xF0) | channel.paramY);
}

void setFinetune(Channel& channel) {
    if (player.sampleCount == 0) return; // no sample to keep the finetune
    int32_t base = channel.paramY * NOTES_PER_ROW;
    channel.finetuneBase = base;
    // Stays with the sample for its later notes on every channel, until the song is reloaded.
    player.samples[channel.sample].finetuneBase = base;
    channel.period = periodTable[base + channel.note];
    channel.outPeriod = channel.period;
}

void nudgePeriodUp(Channel& channel) {
    lowerPeriod(channel, channel.paramY, TABLE_HIGHEST_PERIOD);
}

void nudgePeriodDown(Channel& channel) {
    raisePeriod(channel, channel.paramY, TABLE_LOWEST_PERIOD);
}

} // namespace gf1::effects

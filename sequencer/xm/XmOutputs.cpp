// Every tick of an XM channel: its effects, then the envelopes, fadeout and auto-vibrato, and
// what the voice gets: Hz, volume 0..64 and the card's pan 0..15.
#include "sequencer/Player.h"
#include "sequencer/effects/Waveforms.h"
#include "sequencer/xm/XmPlayback.h"
#include "song/XmSong.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace gf1::xm {

namespace {

// The envelope's value at a tick: linear between the points around it, the last point's after.
int envelopeValue(const XmEnvelope& e, int32_t tick) {
    const XmEnvelopePoint* points = e.points;
    if (tick <= points[0].tick) return points[0].value;
    for (int i = 0; i + 1 < e.pointCount; ++i) {
        const XmEnvelopePoint& a = points[i];
        const XmEnvelopePoint& b = points[i + 1];
        if (tick < b.tick)
            return a.value + (b.value - a.value) * (tick - a.tick) / (b.tick - a.tick);
    }
    return points[e.pointCount - 1].value;
}

// One tick on: held at the sustain point while the key is down, back to the loop start at the
// loop end.
void advanceEnvelope(const XmEnvelope& e, int32_t& tick, bool keyOn) {
    if ((e.flags & XM_ENVELOPE_SUSTAIN) != 0 && keyOn && tick == e.points[e.sustainPoint].tick)
        return;
    ++tick;
    if ((e.flags & XM_ENVELOPE_LOOP) != 0 && tick == e.points[e.loopEnd].tick)
        tick = e.points[e.loopStart].tick;
    tick = std::min(tick, 0xFFFF);
}

// The auto-vibrato's wave, -64..64, for a position 0..255: sine, square, ramp down, ramp up.
int autoVibratoWave(uint8_t type, uint8_t position) {
    switch (type) {
    case 1: return position < 128 ? 64 : -64;
    case 2: return 64 - position / 2;
    case 3: return position / 2 - 64;
    default: {
        const int amplitude = effects::waveAmplitude(0, int8_t(position)) * 64 / 255;
        return position < 128 ? amplitude : -amplitude;
    }
    }
}

// E3x: a tone portamento sounds in semitone steps, the nearest note's period to the slide's.
int32_t nearestNotePeriod(int32_t period, int32_t finetune, bool linear) {
    int32_t best = period, distance = INT32_MAX;
    for (int32_t note = 0; note <= 118; ++note) {
        const int32_t candidate = notePeriod(note, finetune, linear);
        const int32_t d = std::abs(candidate - period);
        if (d < distance) {
            best = candidate;
            distance = d;
        }
    }
    return best;
}

} // namespace

void restartEnvelopes(XmChannel& x) {
    x.keyOn = true;
    x.fadeVolume = FADE_FULL;
    x.volumeTick = 0;
    x.panningTick = 0;
}

void tickChannel(Channel& channel) {
    if (state.song == nullptr) return;
    XmChannel& x = extra(channel);
    tickEffect(channel, player.currentTick);

    const XmInstrument* instrument =
        x.instrument >= 1 && x.instrument <= state.song->instrumentCount
            ? &state.song->instruments[x.instrument - 1]
            : nullptr;
    int envelopeVolume = MAX_VOLUME, envelopePan = 32;
    int32_t autoVibrato = 0;
    if (instrument != nullptr) {
        const XmEnvelope& volume = instrument->volumeEnvelope;
        if ((volume.flags & XM_ENVELOPE_ON) != 0) {
            envelopeVolume = envelopeValue(volume, x.volumeTick);
            advanceEnvelope(volume, x.volumeTick, x.keyOn);
            // FT2 takes twice the instrument's value a tick. Measured; pinned by
            // XmEnvelopes.FadeoutAfterKeyOff.
            if (!x.keyOn) x.fadeVolume = std::max(0, x.fadeVolume - 2 * instrument->fadeout);
        } else if (!x.keyOn) {
            x.fadeVolume = 0; // without a volume envelope a key off ends the note
        }
        const XmEnvelope& panning = instrument->panningEnvelope;
        if ((panning.flags & XM_ENVELOPE_ON) != 0) {
            envelopePan = envelopeValue(panning, x.panningTick);
            advanceEnvelope(panning, x.panningTick, x.keyOn);
        }
        if (instrument->vibratoDepth != 0) {
            const int32_t sweep = instrument->vibratoSweep;
            const int32_t depth = sweep != 0 && x.autoVibratoTicks < sweep
                                      ? instrument->vibratoDepth * x.autoVibratoTicks / sweep
                                      : instrument->vibratoDepth;
            // In linear periods, 64 a semitone: depth 8 swings 12.5 cents. Measured; pinned by
            // XmEnvelopes.AutoVibratoDepthAndSweep.
            autoVibrato = autoVibratoWave(instrument->vibratoType, x.autoVibratoPos) * depth / 64;
            x.autoVibratoPos = uint8_t(x.autoVibratoPos + instrument->vibratoRate);
            if (x.autoVibratoTicks < 0xFFFF) ++x.autoVibratoTicks;
        }
    }

    const bool linear = state.song->linearFrequencies;
    int32_t base = channel.period;
    const bool sliding = channel.effect == 0x3 || channel.effect == 0x5 || x.volumeColumn >= 0xF0;
    if (channel.glissando != 0 && sliding && base != 0)
        base = nearestNotePeriod(base, x.finetune, linear);
    channel.outPeriod = clampPeriod(base + x.vibratoDelta + autoVibrato, linear);
    uint32_t hertz = channel.period != 0 ? periodHertz(channel.outPeriod, linear) : 0;
    if (x.arpeggioSemitones != 0) hertz = shiftSemitones(hertz, x.arpeggioSemitones);
    channel.outFrequency = hertz;

    const int64_t volume = std::clamp(channel.volume + x.tremoloDelta, 0, MAX_VOLUME);
    const int64_t scaled = volume * envelopeVolume * x.fadeVolume * player.globalVolume;
    channel.outVolume = int8_t(scaled / (int64_t(MAX_VOLUME) * MAX_VOLUME * FADE_FULL));

    const int pan = x.panning;
    const int finalPan = pan + (envelopePan - 32) * (128 - std::abs(pan - 128)) / 32;
    channel.pan = uint8_t(std::clamp(finalPan, 0, 255) >> 4);
}

} // namespace gf1::xm

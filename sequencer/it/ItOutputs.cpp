// Every tick of every IT note: what its host hands it, the envelopes, the fadeout and the
// auto-vibrato, and what its voice gets: Hz, volume 0..64 and the card's pan 0..15. A note ends
// here when it can no longer be heard: faded out, its volume envelope ended at zero, or its
// sample played to the end.
#include "sequencer/Player.h"
#include "sequencer/it/ItPlayback.h"
#include "song/ItSong.h"

#include <algorithm>
#include <cstdlib>

namespace gf1::it {

namespace {

// The envelope's value at a tick, x 256: linear between the nodes around it, the last node's
// after them.
int envelopeValue(const ItEnvelope& e, int32_t tick) {
    const ItEnvelopeNode* nodes = e.nodes;
    if (tick <= nodes[0].tick) return nodes[0].value * 256;
    for (int i = 0; i + 1 < e.nodeCount; ++i) {
        const ItEnvelopeNode& a = nodes[i];
        const ItEnvelopeNode& b = nodes[i + 1];
        if (tick < b.tick)
            return a.value * 256 + (b.value - a.value) * 256 * (tick - a.tick) / (b.tick - a.tick);
    }
    return nodes[e.nodeCount - 1].value * 256;
}

// One tick on: round the sustain loop while the key is down, else round the loop; past the
// last node the envelope has ended and holds there.
void advanceEnvelope(EnvelopeState& s, const ItEnvelope& e, bool keyOn) {
    const ItEnvelopeNode* nodes = e.nodes;
    ++s.tick;
    if ((e.flags & IT_ENVELOPE_SUSTAIN) != 0 && keyOn) {
        if (s.tick > nodes[e.sustainEnd].tick) s.tick = nodes[e.sustainStart].tick;
    } else if ((e.flags & IT_ENVELOPE_LOOP) != 0) {
        if (s.tick > nodes[e.loopEnd].tick) s.tick = nodes[e.loopStart].tick;
    } else if (s.tick > nodes[e.nodeCount - 1].tick) {
        s.tick = nodes[e.nodeCount - 1].tick;
        s.ended = true;
    }
}

bool runs(const EnvelopeState& s, const ItEnvelope& e) {
    return s.on && e.nodeCount > 0;
}

// Bytes to frames: a shift, since this runs for every note on every tick.
uint32_t frameShift(const Sample& sample) {
    return (sample.flags & SAMPLE_16BIT) != 0 ? 1 : 0;
}

// The loop the voice runs now, in frames; false when it plays to the sample's end.
bool activeLoop(const Note& n, const Sample& sample, uint32_t& start, uint32_t& end) {
    const ItSampleInfo& info = state.song->sampleInfo[n.sample];
    if (n.sustainLoop) {
        const uint32_t loaded = (info.rawFlags & 0x02) != 0 ? 1 : 0; // as the loader's bytes
        start = info.sustainStart >> loaded;
        end = (info.sustainStart + info.sustainLength) >> loaded;
        return end > start;
    }
    if ((sample.flags & SAMPLE_LOOPED) == 0) return false;
    // In frames at the full rate, however the card holds the sample.
    start = (sample.loopStartOffset() << sample.rateShift) >> frameShift(sample);
    end = (sample.loopEndOffset() << sample.rateShift) >> frameShift(sample);
    return end > start;
}

// How far the voice gets through its sample in one tick, in frames x 65536.
uint64_t framesPerTick(uint32_t hertz) {
    return (uint64_t(hertz) * state.framesPerHertz) >> 16;
}

// A tick's length at the present tempo, for the reckoning: 2.5 / tempo s, which the card's
// timers keep on average (sequencer/TickTimer.h).
void measureTick() {
    const int32_t tempo = std::clamp(player.tempo, 32, 255);
    if (tempo == state.measuredTempo) return;
    state.measuredTempo = tempo;
    state.framesPerHertz = (uint64_t(5) << 31) / uint64_t(tempo); // 2.5 x 2^32 / tempo
}

// False when the sample has played to its end by now; else moves the reckoned position on by
// the tick about to play.
bool playOn(Note& n) {
    const Sample& sample = player.samples[n.sample];
    uint32_t start = 0, end = 0;
    if (!activeLoop(n, sample, start, end)) {
        if (n.position >= (sample.fullRateLength() >> frameShift(sample)) << 16) return false;
        n.position += framesPerTick(n.hertz);
        return true;
    }
    const uint64_t loopStart = uint64_t(start) << 16, loopEnd = uint64_t(end) << 16;
    n.position += framesPerTick(n.hertz);
    if (n.position >= loopEnd)
        n.position = loopStart + (n.position - loopStart) % (loopEnd - loopStart);
    return true;
}

int cardPan(int pan) {
    return (std::clamp(pan, 0, 64) * 15 + 32) / 64;
}

// One note's tick. False when it has ended.
bool advance(Note& n, int index) {
    const Host& host = state.hosts[n.host];
    const bool controlled = !n.background && host.note == index;
    if (controlled) {
        n.pitch = host.pitch;
        n.volume = host.volume;
        n.channelVolume = host.channelVolume;
        n.pan = host.pan;
        n.surround = host.surround;
    }
    const ItSampleInfo& info = state.song->sampleInfo[n.sample];
    const ItInstrument* ins = n.instrument;

    int envelopeVolume = MAX_VOLUME * 256, envelopePan = 0, envelopePitch = 0;
    if (ins != nullptr) {
        if (runs(n.volumeEnvelope, ins->volumeEnvelope)) {
            envelopeVolume = envelopeValue(ins->volumeEnvelope, n.volumeEnvelope.tick);
            advanceEnvelope(n.volumeEnvelope, ins->volumeEnvelope, n.keyOn);
            if (n.volumeEnvelope.ended) {
                if (envelopeVolume == 0) return false;
                // Past its end after the note off, the note fades; while the key is down it
                // holds the last node's volume. The format notes leave it open whether the end
                // alone starts the fade; the common players agree it does not (rough_journey's
                // loudness follows them only so: bench/loudness_compare).
                if (!n.keyOn) n.fading = true;
            }
        }
        if (runs(n.panEnvelope, ins->panEnvelope)) {
            envelopePan = envelopeValue(ins->panEnvelope, n.panEnvelope.tick);
            advanceEnvelope(n.panEnvelope, ins->panEnvelope, n.keyOn);
        }
        if (runs(n.pitchEnvelope, ins->pitchEnvelope)) {
            envelopePitch = envelopeValue(ins->pitchEnvelope, n.pitchEnvelope.tick);
            advanceEnvelope(n.pitchEnvelope, ins->pitchEnvelope, n.keyOn);
        }
        if (n.fading) {
            n.fade = std::max(n.fade - int(ins->fadeout), 0);
            if (n.fade == 0) return false;
        }
    }

    // Volume: note x sample x instrument x channel x global, then envelope x fade.
    int volume = n.volume;
    if (controlled)
        volume = host.tremorSilent ? 0 : std::clamp(volume + host.tremoloDelta, 0, MAX_VOLUME);
    const uint64_t held = uint64_t(volume) * info.globalVolume *
                          (ins != nullptr ? ins->globalVolume : MAX_GLOBAL_VOLUME) *
                          uint64_t(n.channelVolume) * uint64_t(state.globalVolume);
    // A background note at zero stays there: nothing but its host could raise it.
    if (n.background && (n.volume == 0 || info.globalVolume == 0 || n.channelVolume == 0))
        return false;
    n.loudness = held * uint64_t(envelopeVolume) * uint64_t(n.fade);
    n.outVolume = int(n.loudness >> 50); // 2^56 at the top of every factor: 0..64

    // Pan: the host's, the note's own offset, panbrello, then the envelope around it.
    int pan = n.pan + n.panOffset + (controlled ? host.panbrelloDelta : 0);
    pan = std::clamp(pan, 0, 64);
    pan += envelopePan * (PAN_MIDDLE - std::abs(pan - PAN_MIDDLE)) / (PAN_MIDDLE * 256);
    pan = PAN_MIDDLE + (pan - PAN_MIDDLE) * state.song->header.panSeparation / 128;
    if (n.surround || !state.song->header.stereo()) pan = PAN_MIDDLE;
    n.outPan = cardPan(pan);

    // Pitch: the host's with vibrato and arpeggio, then the pitch envelope and auto-vibrato.
    uint32_t hertz = pitchHertz(controlled ? slidePitch(n.pitch, host.vibratoDelta) : n.pitch);
    if (controlled && host.arpeggio != 0) hertz = bendHertz(hertz, 64 * host.arpeggio);
    if (envelopePitch != 0) hertz = bendHertz(hertz, envelopePitch * 32 / 256);
    if (info.vibratoDepth != 0) {
        const int full = info.vibratoDepth * 256;
        n.autoVibratoDepth =
            info.vibratoRate == 0 ? full : std::min(n.autoVibratoDepth + info.vibratoRate, full);
        const int units =
            wave(info.vibratoWave, n.autoVibratoPosition) * (n.autoVibratoDepth >> 8) / 64;
        n.autoVibratoPosition = uint8_t(n.autoVibratoPosition + info.vibratoSpeed);
        hertz = bendHertz(hertz, units);
    }
    n.hertz = hertz;
    if (n.age < UINT32_MAX) ++n.age;
    return playOn(n);
}

} // namespace

void advanceNotes() {
    if (state.song == nullptr || player.samples == nullptr) return;
    measureTick();
    for (int i = 0; i < state.noteSlots; ++i) {
        Note& n = state.notes[i];
        if (n.active && !advance(n, i)) endNote(i);
    }
}

} // namespace gf1::it

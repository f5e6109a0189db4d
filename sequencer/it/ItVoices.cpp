// The card voices of an IT song: a pool that every sounding note takes one from, and the voice
// table filled from it after each tick.
#include "sequencer/Player.h"
#include "sequencer/it/ItPlayback.h"
#include "song/ItSong.h"

#include <algorithm>

namespace gf1::it {

namespace {

void assign(int voice, int note) {
    state.voiceNote[voice] = note;
    state.voiceSample[voice] = state.notes[note].sample;
    state.notes[note].voice = voice;
    state.notes[note].start = true;
}

uint32_t frameBytes(const Sample& sample) {
    return (sample.flags & SAMPLE_16BIT) != 0 ? 2 : 1;
}

} // namespace

// A free voice, else the voice of the quietest background note (the oldest of equals), whose
// note ends: the card fades it out before the new note starts there. A host's own note is never
// taken; with every voice holding one, the note waits for a voice to come free.
int takeVoice(int forNote) {
    for (int v = 0; v < state.voices; ++v)
        if (state.voiceNote[v] == NONE) {
            assign(v, forNote);
            return v;
        }
    int quietest = NONE;
    for (int v = 0; v < state.voices; ++v) {
        const Note& n = state.notes[state.voiceNote[v]];
        if (!n.background) continue;
        if (quietest == NONE) {
            quietest = v;
            continue;
        }
        const Note& q = state.notes[state.voiceNote[quietest]];
        if (n.loudness < q.loudness || (n.loudness == q.loudness && n.age > q.age)) quietest = v;
    }
    if (quietest == NONE) {
        ++state.waits;
        return NONE;
    }
    ++state.steals;
    state.loudestSteal =
        std::max(state.loudestSteal, state.notes[state.voiceNote[quietest]].outVolume);
    endNote(state.voiceNote[quietest]);
    assign(quietest, forNote);
    return quietest;
}

void releaseVoice(int note) {
    Note& n = state.notes[note];
    if (n.voice == NONE) return;
    state.voiceNote[n.voice] = NONE;
    n.voice = NONE;
    n.start = false;
}

void giveWaitingNotesVoices() {
    for (int h = 0; h < state.hostCount; ++h) {
        const int index = state.hosts[h].note;
        if (index != NONE && state.notes[index].active && state.notes[index].voice == NONE) {
            // Counted once when it first found none.
            const uint32_t waits = state.waits;
            takeVoice(index);
            state.waits = waits;
        }
    }
}

void fillVoices(Player& p) {
    if (p.flowOnly != 0) return;
    VoiceTable& table = p.voices;
    table.count = state.voices;
    int sounding = 0, audible = 0;
    for (int v = 0; v < state.voices; ++v) {
        VoiceOutput& out = table.voices[v];
        const int index = state.voiceNote[v];
        out.trigger = 0;
        out.flags = VOICE_PITCH_IN_HERTZ;
        if (index == NONE || state.song == nullptr) {
            out.volume = 0; // the voice rests where it is, silent
            out.flags |= VOICE_RESTING;
            continue;
        }
        const Note& n = state.notes[index];
        ++sounding;
        if (n.outVolume >= AUDIBLE_VOLUME) ++audible;
        const Sample& sample = p.samples[n.sample];
        const ItSampleInfo& info = state.song->sampleInfo[n.sample];
        out.sample = &sample;
        out.offset = int32_t(n.startFrame * frameBytes(sample));
        out.pitch = int32_t(n.hertz);
        out.volume = int8_t(n.outVolume);
        out.pan = uint8_t(n.outPan);
        out.trigger = n.start ? 1 : 0;
        if (n.sustainLoop) {
            // The loader keeps the sustain loop in bytes of the data as loaded; the card may
            // hold the sample narrowed to 8 bits since.
            const uint32_t loaded = (info.rawFlags & 0x02) != 0 ? 2 : 1;
            out.flags |= VOICE_SUSTAIN_LOOP;
            if (info.sustainKind == IT_LOOP_PINGPONG) out.flags |= VOICE_SUSTAIN_PINGPONG;
            out.sustainStart = info.sustainStart / loaded * frameBytes(sample);
            out.sustainEnd = (info.sustainStart + info.sustainLength) / loaded * frameBytes(sample);
        }
    }
    state.peakVoices = std::max(state.peakVoices, sounding);
    state.peakAudible = std::max(state.peakAudible, audible);
}

} // namespace gf1::it

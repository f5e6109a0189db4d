// IT's notes: a cell's instrument and note through the keyboard, the new note actions and
// duplicate checks that send older notes to the background, note off, cut and fade.
#include "sequencer/Player.h"
#include "sequencer/it/ItPlayback.h"
#include "song/ItSong.h"

#include <algorithm>

namespace gf1::it {

namespace {

bool isPortamento(const ItCell& cell) {
    return cell.command == command('G') || cell.command == command('L') ||
           cell.volumeEffect == IT_VOLUME_PORTAMENTO;
}

const Sample* sampleAt(int index) {
    if (index < 0 || index >= player.sampleCount || player.samples == nullptr) return nullptr;
    return &player.samples[index];
}

bool playable(int index) {
    const Sample* s = sampleAt(index);
    return s != nullptr && s->length != 0 && s->c4Speed != 0;
}

int freeNoteSlot() {
    for (int i = 0; i < MAX_NOTES; ++i)
        if (!state.notes[i].active) {
            state.noteSlots = std::max(state.noteSlots, i + 1);
            return i;
        }
    return NONE;
}

// The sample (and the note it sounds as) that a played note reaches; NONE where nothing plays.
int keyboardSample(const Host& host, int note, uint8_t& sounding) {
    sounding = uint8_t(note);
    if (!state.instrumentMode) return host.instrument >= 1 ? host.instrument - 1 : NONE;
    const ItInstrument* ins = state.song->instrument(host.instrument);
    if (ins == nullptr || note < 1 || note > IT_NOTES) return NONE;
    const ItKeyboardEntry& key = ins->keyboard[note - 1];
    sounding = key.note;
    return key.sample >= 1 ? key.sample - 1 : NONE;
}

// An instrument number: the note volume of its sample, and the pans it brings.
void takeInstrument(Host& host, const ItCell& cell) {
    host.instrument = cell.instrument;
    const int note = cell.note >= 1 && cell.note <= IT_NOTES ? cell.note : host.lastNote;
    uint8_t sounding = 0;
    const int index = keyboardSample(host, note >= 1 ? note : 61, sounding);
    if (state.instrumentMode) {
        const ItInstrument* ins = state.song->instrument(cell.instrument);
        if (ins != nullptr && ins->panEnabled) {
            host.pan = ins->defaultPan;
            host.surround = false;
        }
    }
    if (const Sample* s = sampleAt(index)) {
        host.volume = s->volume;
        const ItSampleInfo& info = state.song->sampleInfo[index];
        if (info.panEnabled) {
            host.pan = info.defaultPan;
            host.surround = false;
        }
    }
}

void startEnvelope(EnvelopeState& e, const ItEnvelope& envelope, const Note* carried,
                   const EnvelopeState* from) {
    e = {};
    e.on = (envelope.flags & IT_ENVELOPE_ON) != 0;
    // Carry: the channel's previous note of this instrument hands its place on.
    if ((envelope.flags & IT_ENVELOPE_CARRY) != 0 && carried != nullptr && from != nullptr)
        e.tick = from->tick;
}

// What the host's present note does when it plays a new one: cut (its voice goes to the new
// note), or go on in the background, plainly, released or fading. The voice it frees, if any.
int sendToBackground(Host& host) {
    Note* old = foreground(int(&host - state.hosts));
    if (old == nullptr) return NONE;
    const int index = host.note;
    if (!state.instrumentMode || old->newNoteAction == IT_NNA_CUT || old->voice == NONE) {
        const int voice = old->voice;
        endNote(index);
        return voice;
    }
    old->background = true;
    host.note = NONE;
    if (old->newNoteAction == IT_NNA_OFF) keyOff(*old);
    if (old->newNoteAction == IT_NNA_FADE) noteFade(*old);
    return NONE;
}

// The duplicate check of a new note of `ins` on host h, over that host's background notes.
int checkDuplicates(int h, const ItInstrument& ins, int note, int sample) {
    int freed = NONE;
    if (ins.duplicateCheckType == IT_DUPLICATE_OFF) return freed;
    for (int i = 0; i < state.noteSlots; ++i) {
        Note& other = state.notes[i];
        if (!other.active || !other.background || other.host != h || other.instrument != &ins)
            continue;
        const bool same =
            ins.duplicateCheckType == IT_DUPLICATE_INSTRUMENT ||
            (ins.duplicateCheckType == IT_DUPLICATE_NOTE && other.playedNote == note) ||
            (ins.duplicateCheckType == IT_DUPLICATE_SAMPLE && other.sample == sample);
        if (!same) continue;
        switch (ins.duplicateCheckAction) {
        case IT_DUPLICATE_NOTE_OFF: keyOff(other); break;
        case IT_DUPLICATE_FADE: noteFade(other); break;
        default:
            if (freed == NONE) freed = other.voice;
            endNote(i);
            break;
        }
    }
    return freed;
}

void startNote(int h, int note) {
    Host& host = state.hosts[h];
    uint8_t sounding = 0;
    const int index = keyboardSample(host, note, sounding);
    if (index == NONE) return; // a key the instrument leaves empty plays nothing
    host.lastNote = uint8_t(note);
    if (!playable(index)) {
        if (foreground(h) != nullptr) endNote(host.note); // a silent sample stops the channel
        return;
    }
    if (host.disabled) return;
    const Sample& sample = *sampleAt(index);
    const ItInstrument* ins =
        state.instrumentMode ? state.song->instrument(host.instrument) : nullptr;

    const Note* previous = foreground(h);
    const Note carried = previous != nullptr ? *previous : Note{};
    const bool carries = previous != nullptr && previous->instrument == ins;
    int voice = sendToBackground(host);
    if (ins != nullptr) {
        const int freed = checkDuplicates(h, *ins, note, index);
        if (voice == NONE) voice = freed;
    }

    const int slot = freeNoteSlot();
    if (slot == NONE) return;
    host.sample = index;
    host.pitch = notePitch(sounding, sample.c4Speed);
    host.portaTarget = 0;
    host.rowNote = true;
    host.retrigCount = 0;
    host.vibratoPosition = host.tremoloPosition = 0;

    Note& n = state.notes[slot];
    n = {};
    n.active = true;
    n.host = h;
    n.voice = NONE;
    n.sample = index;
    n.instrument = ins;
    n.playedNote = uint8_t(note);
    n.soundingNote = sounding;
    n.newNoteAction = ins != nullptr ? ins->newNoteAction : IT_NNA_CUT;
    n.keyOn = true;
    n.fade = FADE_FULL;
    n.pitch = host.pitch;
    n.volume = host.volume;
    n.channelVolume = host.channelVolume;
    n.pan = host.pan;
    n.surround = host.surround;
    n.sustainLoop = state.song->sampleInfo[index].sustainKind != IT_LOOP_NONE;
    if (ins != nullptr) {
        const Note* from = carries ? &carried : nullptr;
        startEnvelope(n.volumeEnvelope, ins->volumeEnvelope, from, &carried.volumeEnvelope);
        startEnvelope(n.panEnvelope, ins->panEnvelope, from, &carried.panEnvelope);
        startEnvelope(n.pitchEnvelope, ins->pitchEnvelope, from, &carried.pitchEnvelope);
        // The filter envelope has no card to drive.
        if ((ins->pitchEnvelope.flags & IT_ENVELOPE_FILTER) != 0) n.pitchEnvelope.on = false;
        if (ins->randomVolume != 0) {
            const int spread = host.volume * ins->randomVolume / 100;
            host.volume =
                std::clamp(host.volume + randomBelow(2 * spread + 1) - spread, 0, MAX_VOLUME);
            n.volume = host.volume;
        }
        int panOffset = (int(sounding) - int(ins->pitchPanCentre)) * ins->pitchPanSeparation / 8;
        if (ins->randomPan != 0)
            panOffset += randomBelow(2 * ins->randomPan + 1) - int(ins->randomPan);
        n.panOffset = panOffset;
    }
    host.note = slot;
    if (voice != NONE && state.voiceNote[voice] == NONE) {
        state.voiceNote[voice] = slot;
        n.voice = voice;
        n.start = true;
    } else {
        takeVoice(slot);
    }
}

void tonePortamentoTo(int h, const ItCell& cell) {
    Host& host = state.hosts[h];
    uint8_t sounding = 0;
    const int index = keyboardSample(host, cell.note, sounding);
    if (index == NONE || !playable(index)) return;
    host.lastNote = cell.note;
    // Compatible Gxx: a new sample on the row plays at the new one's speed from here.
    const int speedOf = state.compatibleGxx && cell.instrument != 0 ? index : host.sample;
    const Sample* s = sampleAt(speedOf);
    if (s == nullptr) return;
    host.portaTarget = notePitch(sounding, s->c4Speed);
    if (state.compatibleGxx && cell.instrument != 0 && index != host.sample && host.sample >= 0) {
        const Sample* old = sampleAt(host.sample);
        if (old != nullptr && old->c4Speed != 0 && state.linear)
            host.pitch = int32_t(int64_t(host.pitch) * s->c4Speed / old->c4Speed);
    }
    Note* n = foreground(h);
    if (n != nullptr && state.compatibleGxx && cell.instrument != 0 && n->instrument != nullptr) {
        // Gxx with an instrument starts the envelopes and the fade again.
        startEnvelope(n->volumeEnvelope, n->instrument->volumeEnvelope, nullptr, nullptr);
        startEnvelope(n->panEnvelope, n->instrument->panEnvelope, nullptr, nullptr);
        startEnvelope(n->pitchEnvelope, n->instrument->pitchEnvelope, nullptr, nullptr);
        n->keyOn = true;
        n->fading = false;
        n->fade = FADE_FULL;
    }
}

} // namespace

Note* foreground(int host) {
    const int index = state.hosts[host].note;
    return index != NONE && state.notes[index].active ? &state.notes[index] : nullptr;
}

void playCell(int h, const ItCell& cell) {
    if (player.flowOnly != 0) return; // notes move no row
    Host& host = state.hosts[h];
    if (cell.instrument != 0) takeInstrument(host, cell);
    if (cell.note >= 1 && cell.note <= IT_NOTES) {
        if (isPortamento(cell) && foreground(h) != nullptr)
            tonePortamentoTo(h, cell);
        else
            startNote(h, cell.note);
    } else if (Note* n = foreground(h)) {
        if (cell.note == IT_NOTE_OFF) keyOff(*n);
        if (cell.note == IT_NOTE_CUT) endNote(host.note);
        if (cell.note == IT_NOTE_FADE) noteFade(*n);
    }
    if (cell.volumeEffect == IT_VOLUME_SET)
        host.volume = std::min<int>(cell.volumeParam, MAX_VOLUME);
    if (cell.volumeEffect == IT_VOLUME_PAN) {
        host.pan = std::min<int>(cell.volumeParam, 64);
        host.surround = false;
    }
}

void keyOff(Note& note) {
    if (!note.keyOn) return;
    note.keyOn = false;
    note.sustainLoop = false; // the sample's own loop, or none, takes over
    if (!state.instrumentMode) {
        // Without instruments nothing but a sustain loop outlasts a note off.
        if (state.song->sampleInfo[note.sample].sustainKind == IT_LOOP_NONE)
            endNote(int(&note - state.notes));
        return;
    }
    // A note whose volume has no envelope to release, or one that loops, fades from here.
    if (note.instrument == nullptr || !note.volumeEnvelope.on ||
        (note.instrument->volumeEnvelope.flags & IT_ENVELOPE_LOOP) != 0)
        note.fading = true;
}

void noteFade(Note& note) {
    if (!state.instrumentMode) {
        endNote(int(&note - state.notes));
        return;
    }
    note.fading = true;
}

void endNote(int index) {
    if (index < 0 || index >= MAX_NOTES) return;
    Note& note = state.notes[index];
    if (!note.active) return;
    note.active = false;
    releaseVoice(index);
    if (state.hosts[note.host].note == index) state.hosts[note.host].note = NONE;
}

void retrigger(int h) {
    Note* n = foreground(h);
    if (n == nullptr) return;
    n->position = uint64_t(n->startFrame) << 16;
    if (n->voice != NONE) n->start = true;
}

} // namespace gf1::it

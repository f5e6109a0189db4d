// Impulse Tracker playback: what the row reader, the effects, the notes and the voice pool share.
//
// A pattern channel (the host) controls the newest note it played; IT's new note actions let an
// older note go on in the background while the host plays the next, so a song can sound more
// notes than it has channels. Every note is a virtual channel of its own here, and each one
// that sounds holds one card voice of a pool; when the pool runs dry the quietest background
// note gives its voice up, never a host's own note.
//
// Pitches: with linear slides a frequency in Hz, which slides multiply by 2^(units / 768); with
// Amiga slides an ST3 period (PERIOD_CLOCK / Hz), which slides move by units. Volumes 0..64
// (note and channel), global volume 0..128, pans 0..64 with 32 the middle.
#pragma once

#include "sequencer/VoiceTable.h"
#include "song/ItRecords.h"

#include <cstdint>

namespace gf1 {
class ItSong;
struct Player;
} // namespace gf1

namespace gf1::it {

inline constexpr int MAX_VOLUME = 64;
inline constexpr int MAX_GLOBAL_VOLUME = 128;
inline constexpr int PAN_MIDDLE = 32;
inline constexpr int FADE_FULL = 1024;
inline constexpr uint32_t PERIOD_CLOCK = 14317056; // Hz x ST3 period, for Amiga slides
// Each host's own note, and as many background notes as there are voices to sound them.
inline constexpr int MAX_NOTES = IT_MAX_CHANNELS + MAX_VOICES;
inline constexpr int NONE = -1;
// Quieter than this (about -24 dB below a full note on the card) a background note may give its
// voice up to a new note without much loss; the pool is sized to hold every note above it.
inline constexpr int AUDIBLE_VOLUME = 4;

// Commands by letter.
inline constexpr uint8_t command(char letter) {
    return uint8_t(letter - 'A' + 1);
}

// Where an envelope is and whether it still runs.
struct EnvelopeState {
    int32_t tick; // envelope ticks since the note started
    bool on;      // the instrument's flag, or what S77..S7C made of it
    bool ended;   // past its last node
};

// A virtual channel: one note from its start to its end.
struct Note {
    bool active;
    bool background; // its host has played a newer note
    int host;
    int voice;  // the card voice it sounds on, or NONE while it waits for one
    bool start; // the voice starts the note's sample this tick
    int sample; // index into the song's samples
    const ItInstrument* instrument;
    uint8_t playedNote;   // 1..120 as written, for duplicate checks
    uint8_t soundingNote; // after the keyboard's transposition, for pitch-pan separation
    uint8_t newNoteAction;
    // What the host last handed it; a background note keeps these.
    int32_t pitch;
    int volume;        // 0..64
    int channelVolume; // 0..64
    int pan;           // 0..64
    bool surround;
    int panOffset; // pitch-pan separation and random pan, on top of the host's pan
    // Instrument mode.
    EnvelopeState volumeEnvelope, panEnvelope, pitchEnvelope;
    bool keyOn;
    bool fading;
    int fade;             // 0..FADE_FULL
    int autoVibratoDepth; // x 256, grows by the sample's rate up to its depth
    uint8_t autoVibratoPosition;
    bool sustainLoop; // the sample's sustain loop holds the voice until note off
    // Where the voice is in the sample, reckoned from its pitch: frames x 65536.
    uint64_t position;
    uint32_t startFrame; // the start offset of this start
    uint32_t age;        // ticks since it started; older notes go first among equals
    // This tick's outputs.
    uint32_t hertz;
    int outVolume;     // 0..64
    int outPan;        // 0..15
    uint64_t loudness; // the final volume before it is cut to 0..64, for choosing a note to end
};

// A pattern channel.
struct Host {
    int note;            // the Note it controls, or NONE
    uint8_t lastNote;    // 1..120, the last note played
    uint8_t instrument;  // the last instrument (or sample in sample mode) number
    int sample;          // index of the sample of the last note, or NONE
    int32_t pitch;       // the note's pitch with slides
    int32_t portaTarget; // G's target pitch, 0 none
    int volume;          // 0..64, the note volume effects act on
    int channelVolume;   // 0..64
    int pan;             // 0..64
    bool surround;
    bool disabled; // the header's channel flag: its notes do not sound
    // The row's cell and command.
    ItCell cell;
    bool rowNote; // the row started a note (for O)
    // This tick's offsets from the effects.
    int32_t vibratoDelta; // pitch units
    int arpeggio;         // semitones
    int tremoloDelta;     // volume
    bool tremorSilent;
    int panbrelloDelta;
    // Memories.
    uint8_t volumeSlide, channelVolumeSlide, globalVolumeSlide, panSlide;
    uint8_t pitchSlide, portaSpeed, offset, offsetHigh, retrig, tempoSlide, tremor, arpeggioParam;
    uint8_t volumeColumnSlide;
    uint8_t vibratoSpeed, vibratoDepth, tremoloSpeed, tremoloDepth, panbrelloSpeed, panbrelloDepth;
    uint8_t vibratoWave, tremoloWave, panbrelloWave;
    uint8_t vibratoPosition, tremoloPosition, panbrelloPosition;
    int panbrelloHold; // random panbrello: ticks left on the present value, and the value
    int panbrelloValue;
    int retrigCount;
    int tremorCount;
    int cutIn;   // SCx: ticks to the cut, 0 none
    int delayIn; // SDx: ticks to the delayed cell, 0 none
    ItCell delayed;
    int loopRow, loopLeft; // SBx
};

struct State {
    const ItSong* song;
    bool instrumentMode;
    bool linear;
    bool oldEffects;
    bool compatibleGxx;
    Host hosts[IT_MAX_CHANNELS];
    int hostCount;
    Note notes[MAX_NOTES];
    int noteSlots;               // every note in use lies below this slot
    int voiceNote[MAX_VOICES];   // the note on each voice, or NONE
    int voiceSample[MAX_VOICES]; // the sample a voice played last, kept while it rests
    int voices;                  // the pool: voices 0 .. voices - 1
    int globalVolume;            // 0..128
    // Tick counting, as IT's flow counts: ticks left in this row, repeats of the row left.
    int ticksLeft, repeatsLeft;
    int tick;       // ticks since the row (or its repeat) began
    int extraTicks; // S6x of the row being read
    // What the row's flow commands asked for; applied after the last channel.
    int jumpTo, breakTo, loopTo, delayRows;
    uint32_t random;         // a fixed seed, so a render is the same every time
    int32_t measuredTempo;   // the tempo framesPerHertz holds a tick of
    uint64_t framesPerHertz; // frames x 2^32 a voice at 1 Hz moves in one tick
    // Figures for the voice pool.
    int peakVoices;
    int peakAudible; // the most notes at once at AUDIBLE_VOLUME or above
    uint32_t steals;
    int loudestSteal; // the highest volume (0..64) a note had when it gave its voice up
    uint32_t waits;
};
extern State state;

// A deterministic random number 0 .. range - 1.
int randomBelow(int range);

// Pitch (ItPitch.cpp).
void buildTables();                            // before the first song plays
int32_t notePitch(int note, uint32_t c5Speed); // note 1..120; 0 when the sample has no speed
uint32_t pitchHertz(int32_t pitch);
// Slides by `units` 1/768 octaves (linear) or ST3 period steps (Amiga); positive goes up.
int32_t slidePitch(int32_t pitch, int units);
// Bends a frequency by `units` 1/768 octaves, as the linear table does.
uint32_t bendHertz(uint32_t hertz, int units);
// The waves of vibrato, tremolo, panbrello and auto-vibrato: -64..64 at a position 0..255.
int wave(uint8_t type, uint8_t position);

// Notes (ItNotes.cpp).
void playCell(int host, const ItCell& cell);
void keyOff(Note& note);
void endNote(int index);
void noteFade(Note& note);
void retrigger(int host);
Note* foreground(int host);
// Envelopes, fadeout and auto-vibrato of every note, then the outputs.
void advanceNotes();

// Effects (ItEffects.cpp).
void rowEffects(int host);
void tickEffects(int host);

// The voice pool (ItVoices.cpp).
int takeVoice(int forNote);
void releaseVoice(int note);
void giveWaitingNotesVoices();
void fillVoices(Player& player);

} // namespace gf1::it

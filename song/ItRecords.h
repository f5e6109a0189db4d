// What an IT module holds beyond the shared song model: the header's settings, cells with a
// decoded volume column, instruments with their keyboard and three envelopes, and each sample's
// IT fields. Notes are 1..120 everywhere in this model (C-0..B-9, C-5 = 61), 0 for none.
#pragma once

#include <cstdint>

namespace gf1 {

inline constexpr int IT_MAX_CHANNELS = 64;
inline constexpr int IT_MAX_ORDERS = 256;
// Order entries, the instrument column and the keyboard's sample bytes are bytes: patterns,
// instruments and samples past these numbers can't be reached and are not read.
inline constexpr int IT_MAX_PATTERNS = 256;
inline constexpr int IT_MAX_INSTRUMENTS = 255;
inline constexpr int IT_MAX_SAMPLES = 255;
inline constexpr int IT_MAX_ROWS = 1024;
inline constexpr int IT_EMPTY_PATTERN_ROWS = 64; // pointer 0, or an order past the patterns
inline constexpr int IT_NOTES = 120;
inline constexpr int IT_ENVELOPE_NODES = 25;

inline constexpr uint8_t IT_ORDER_SKIP = 254; // "+++"
inline constexpr uint8_t IT_ORDER_END = 255;  // "---"

// Header Flags bits.
inline constexpr uint16_t IT_FLAG_STEREO = 0x01;
inline constexpr uint16_t IT_FLAG_INSTRUMENTS = 0x04;   // else the instrument column names samples
inline constexpr uint16_t IT_FLAG_LINEAR_SLIDES = 0x08; // else Amiga slides
inline constexpr uint16_t IT_FLAG_OLD_EFFECTS = 0x10;
inline constexpr uint16_t IT_FLAG_COMPATIBLE_GXX = 0x20; // G's memory shared with E and F
inline constexpr uint16_t IT_FLAG_MIDI_PITCH = 0x40;
inline constexpr uint16_t IT_FLAG_MIDI_CONFIG = 0x80;
// Special bits.
inline constexpr uint16_t IT_SPECIAL_MESSAGE = 0x01;
inline constexpr uint16_t IT_SPECIAL_MIDI_CONFIG = 0x08;

// Channel pan byte: 0..64, or surround; IT_CHANNEL_DISABLED added means the channel's notes are
// not played while its effects still run.
inline constexpr uint8_t IT_PAN_SURROUND = 100;
inline constexpr uint8_t IT_CHANNEL_DISABLED = 0x80;

// The module header's settings, range-checked. Speed, tempo, title and the counts live in the
// shared model (Song::initialSpeed, initialTempo, title, patternCount, sampleCount).
struct ItHeader {
    uint16_t trackerVersion = 0;    // Cwt/v: created with, IT y.xx = 0x0yxx
    uint16_t compatibleVersion = 0; // Cmwt: below 0x200 the instruments use the old layout
    uint16_t flags = 0;             // IT_FLAG_*, as written
    uint16_t special = 0;           // IT_SPECIAL_*, as written
    uint8_t globalVolume = 128;     // 0..128; Song::globalVolume holds it halved (0..64)
    uint8_t mixVolume = 48;         // 0..128, the software mixers' output level
    uint8_t panSeparation = 128;    // 0..128
    uint8_t pitchWheelDepth = 0;
    uint8_t rowHighlightMinor = 0, rowHighlightMajor = 0; // editor only
    // Per channel: pan 0..64 or IT_PAN_SURROUND, plus IT_CHANNEL_DISABLED; volume 0..64.
    uint8_t channelPan[IT_MAX_CHANNELS] = {};
    uint8_t channelVolume[IT_MAX_CHANNELS] = {};

    bool stereo() const { return (flags & IT_FLAG_STEREO) != 0; }
    bool instrumentMode() const { return (flags & IT_FLAG_INSTRUMENTS) != 0; }
    bool linearSlides() const { return (flags & IT_FLAG_LINEAR_SLIDES) != 0; }
    bool oldEffects() const { return (flags & IT_FLAG_OLD_EFFECTS) != 0; }
    bool compatibleGxx() const { return (flags & IT_FLAG_COMPATIBLE_GXX) != 0; }
};

inline constexpr uint8_t IT_NOTE_FADE = 253; // the file's 120..253
inline constexpr uint8_t IT_NOTE_CUT = 254;
inline constexpr uint8_t IT_NOTE_OFF = 255;

// The volume column, decoded from its byte ranges.
enum ItVolumeEffect : uint8_t {
    IT_VOLUME_NONE = 0,
    IT_VOLUME_SET,        // param 0..64
    IT_VOLUME_FINE_UP,    // param 0..9
    IT_VOLUME_FINE_DOWN,  // 0..9
    IT_VOLUME_SLIDE_UP,   // 0..9
    IT_VOLUME_SLIDE_DOWN, // 0..9
    IT_VOLUME_PITCH_DOWN, // 0..9, a pitch slide of 4x
    IT_VOLUME_PITCH_UP,   // 0..9
    IT_VOLUME_PAN,        // 0..64
    IT_VOLUME_PORTAMENTO, // 0..9, an index into the portamento speed table (1, 4, 8, ... 255)
    IT_VOLUME_VIBRATO,    // 0..9, depth
};

inline constexpr uint8_t IT_LAST_COMMAND = 26; // 1 = A .. 26 = Z

// One cell, with the last-value memory of the packing already applied: note 0 (none), 1..120,
// IT_NOTE_FADE, IT_NOTE_CUT or IT_NOTE_OFF; instrument 0 (none) or 1..255 as written (a sample
// number in sample mode; numbers past the count are left to the player); the volume column;
// command 0 (none) or 1..26 (A..Z) with its parameter (an unknown command becomes none).
struct ItCell {
    uint8_t note;
    uint8_t instrument;
    uint8_t volumeEffect; // ItVolumeEffect
    uint8_t volumeParam;
    uint8_t command;
    uint8_t param;
};
static_assert(sizeof(ItCell) == 6);

// A pattern of 1..1024 rows of `channels` cells, row after row: the channels up to the last one
// its cells use, so patterns differ in width. `cells` is null for a pattern the file stores as
// empty (pointer 0, or no cell with anything in it). Read them through ItSong::cellAt.
struct ItPattern {
    int32_t rows = IT_EMPTY_PATTERN_ROWS;
    int32_t channels = 0; // 0..64
    ItCell* cells = nullptr;
};

inline constexpr uint8_t IT_ENVELOPE_ON = 0x01;
inline constexpr uint8_t IT_ENVELOPE_LOOP = 0x02;
inline constexpr uint8_t IT_ENVELOPE_SUSTAIN = 0x04;
// Bit 3, which the format document leaves undefined: kept as the envelope's carry flag.
inline constexpr uint8_t IT_ENVELOPE_CARRY = 0x08;
inline constexpr uint8_t IT_ENVELOPE_FILTER = 0x80; // pitch envelope only: it drives the filter

struct ItEnvelopeNode {
    int8_t value;  // volume 0..64; pan and pitch -32..32 (pitch: half semitones)
    uint16_t tick; // 0..9999
};

// A volume, pan or pitch envelope. The loader keeps the promises a player divides by: node
// ticks rise strictly (the envelope ends before the first node that doesn't rise), the loop
// and sustain flags are set only with start <= end < nodeCount, and the on flag only with at
// least one node.
struct ItEnvelope {
    ItEnvelopeNode nodes[IT_ENVELOPE_NODES];
    uint8_t nodeCount; // 0..25
    uint8_t loopStart, loopEnd;
    uint8_t sustainStart, sustainEnd;
    uint8_t flags; // IT_ENVELOPE_*
};

inline constexpr uint8_t IT_NNA_CUT = 0;
inline constexpr uint8_t IT_NNA_CONTINUE = 1;
inline constexpr uint8_t IT_NNA_OFF = 2;
inline constexpr uint8_t IT_NNA_FADE = 3;

inline constexpr uint8_t IT_DUPLICATE_OFF = 0;
inline constexpr uint8_t IT_DUPLICATE_NOTE = 1;
inline constexpr uint8_t IT_DUPLICATE_SAMPLE = 2;
inline constexpr uint8_t IT_DUPLICATE_INSTRUMENT = 3;

inline constexpr uint8_t IT_DUPLICATE_CUT = 0;
inline constexpr uint8_t IT_DUPLICATE_NOTE_OFF = 1;
inline constexpr uint8_t IT_DUPLICATE_FADE = 2;

// What a played note turns into: the note to sound (1..120) and the sample number (1..
// sampleCount), or sample 0 where the instrument has none for that key.
struct ItKeyboardEntry {
    uint8_t note;
    uint8_t sample;
};

// One instrument, from either layout: the old one (compatible-with below 0x200) has only the
// volume envelope, NNA, a duplicate note check and a fadeout against 512, and is mapped here
// with the new layout's defaults for the rest (fadeout doubled to the 1024 count; a duplicate
// note check as type note, action cut).
struct ItInstrument {
    char name[27];     // NUL-terminated
    char fileName[13]; // the DOS file name, NUL-terminated
    bool oldLayout;
    uint8_t newNoteAction;        // IT_NNA_*
    uint8_t duplicateCheckType;   // IT_DUPLICATE_OFF, _NOTE, _SAMPLE, _INSTRUMENT
    uint8_t duplicateCheckAction; // IT_DUPLICATE_CUT, _NOTE_OFF, _FADE
    uint16_t fadeout;             // 0..1024, taken off a 1024 fade count each tick
    int8_t pitchPanSeparation;    // -32..32
    uint8_t pitchPanCentre;       // a note, 1..120
    uint8_t globalVolume;         // 0..128
    uint8_t defaultPan;           // 0..64, used only when panEnabled
    bool panEnabled;
    uint8_t randomVolume; // 0..100 percent
    uint8_t randomPan;    // 0..64
    // The resonant filter's settings as written (bit 7 included); the GF1 has no filter, so
    // nothing plays them.
    uint8_t filterCutoff;
    uint8_t filterResonance;
    ItKeyboardEntry keyboard[IT_NOTES]; // by the played note - 1
    ItEnvelope volumeEnvelope;
    ItEnvelope panEnvelope;
    ItEnvelope pitchEnvelope; // IT_ENVELOPE_FILTER: a filter envelope, which nothing plays
};

inline constexpr uint8_t IT_LOOP_NONE = 0;
inline constexpr uint8_t IT_LOOP_FORWARD = 1;
inline constexpr uint8_t IT_LOOP_PINGPONG = 2;

// Auto-vibrato waveforms.
inline constexpr uint8_t IT_WAVE_SINE = 0;
inline constexpr uint8_t IT_WAVE_RAMP_DOWN = 1;
inline constexpr uint8_t IT_WAVE_SQUARE = 2;
inline constexpr uint8_t IT_WAVE_RANDOM = 3;

// The IT fields of one sample, at the same index as its `Sample`. The `Sample` holds the data
// (signed PCM, mono, 16-bit little-endian with SAMPLE_16BIT), its length and normal loop in
// bytes, the default volume (0..64) and, in c4Speed, the C5Speed: the rate of IT's middle C,
// which IT calls C-5.
struct ItSampleInfo {
    char name[27];        // NUL-terminated
    char fileName[13];    // NUL-terminated
    uint8_t rawFlags;     // the header's Flg byte as written
    uint8_t convert;      // the header's Cvt byte as written
    uint8_t globalVolume; // 0..64
    uint8_t defaultPan;   // 0..64, used only when panEnabled
    bool panEnabled;
    uint8_t loopKind;      // IT_LOOP_*, as played (no loop when empty or outside the data)
    uint8_t sustainKind;   // IT_LOOP_*, the sustain loop, played until note off
    uint32_t sustainStart; // bytes into the data, like the Sample's loop
    uint32_t sustainLength;
    uint8_t vibratoSpeed; // 0..64
    uint8_t vibratoDepth; // 0..64
    uint8_t vibratoRate;  // 0..64, how fast the depth builds up
    uint8_t vibratoWave;  // IT_WAVE_*
    // How the file stored the data, for --info; the Sample holds it decoded either way.
    bool compressed;     // IT2.14 packed
    bool doubleDelta;    // IT2.15 packed (with compressed)
    bool stereo;         // two channels, mixed to one at load: a GF1 voice is mono
    bool unsignedSource; // stored unsigned (IT 2.01 and older)
};

} // namespace gf1

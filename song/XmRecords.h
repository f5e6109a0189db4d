// What an XM module holds beyond the shared song model: cells with a volume column, instruments
// with their note map, envelopes and auto-vibrato, and each sample's tuning and pan.
#pragma once

#include <cstdint>

namespace gf1 {

inline constexpr int XM_MAX_ORDERS = 256;
inline constexpr int XM_MAX_PATTERNS = 256;
inline constexpr int XM_MAX_ROWS = 256;
inline constexpr int XM_MAX_INSTRUMENTS = 128;
inline constexpr int XM_MAX_SAMPLES_PER_INSTRUMENT = 16;
inline constexpr int XM_NOTES = 96;
inline constexpr int XM_ENVELOPE_POINTS = 12;
inline constexpr int XM_EMPTY_PATTERN_ROWS = 64; // what an order past the pattern count plays

inline constexpr uint8_t XM_KEY_OFF = 97;
inline constexpr uint8_t XM_LAST_EFFECT = 0x23; // 0..F, then G..Z as 0x10..0x23

// One cell as the file gives it, range-checked: note 0 (none), 1..96 (C-0..B-7) or 97 (key
// off); instrument 0 (none) or 1..255 as written (numbers past the instrument count are the
// tracker's "invalid instrument"); volume column 0 (nothing) or 0x10..0x50 and 0x60..0xFF;
// effect 0..0x23 with its parameter (an unknown effect becomes no effect).
struct XmCell {
    uint8_t note;
    uint8_t instrument;
    uint8_t volume;
    uint8_t effect;
    uint8_t param;
};
static_assert(sizeof(XmCell) == 5);

// A pattern of 1..256 rows of channelCount cells, row after row. `cells` is null for a pattern
// the file stores as empty (packed size 0): every cell of it is empty.
struct XmPattern {
    int32_t rows = XM_EMPTY_PATTERN_ROWS;
    XmCell* cells = nullptr;
};

inline constexpr uint8_t XM_ENVELOPE_ON = 1;
inline constexpr uint8_t XM_ENVELOPE_SUSTAIN = 2;
inline constexpr uint8_t XM_ENVELOPE_LOOP = 4;

struct XmEnvelopePoint {
    uint16_t tick;
    uint16_t value; // 0..64
};

// A volume or panning envelope. The loader keeps the promises a player divides by: the points'
// ticks rise strictly (the envelope ends before the first point that doesn't rise), the
// sustain flag is set only with sustainPoint < pointCount, the loop flag only with
// loopStart <= loopEnd < pointCount, and the on flag only with at least one point.
struct XmEnvelope {
    XmEnvelopePoint points[XM_ENVELOPE_POINTS];
    uint8_t pointCount; // 0..12
    uint8_t sustainPoint;
    uint8_t loopStart;
    uint8_t loopEnd;
    uint8_t flags; // XM_ENVELOPE_ON, _SUSTAIN, _LOOP
};

inline constexpr uint8_t XM_NO_SAMPLE = 0xFF;

struct XmInstrument {
    char name[23];       // NUL-terminated
    uint8_t type;        // as written; trackers leave arbitrary values here
    int32_t firstSample; // index of its first sample in the song's samples
    int32_t sampleCount; // 0..16
    // The instrument's own sample number (0..sampleCount-1) for each note C-0..B-7, or
    // XM_NO_SAMPLE where the file names a sample the instrument doesn't have.
    uint8_t noteSample[XM_NOTES];
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    uint8_t vibratoType;  // 0..3
    uint8_t vibratoSweep; // 0..255 ticks to full depth
    uint8_t vibratoDepth; // 0..15
    uint8_t vibratoRate;  // 0..63
    uint16_t fadeout;     // 0..0xFFF, taken off a 65536 fade volume each tick after key off
};

inline constexpr uint8_t XM_LOOP_NONE = 0;
inline constexpr uint8_t XM_LOOP_FORWARD = 1;
inline constexpr uint8_t XM_LOOP_PINGPONG = 2;

// The XM fields of one sample of the song, at the same index as its `Sample`. Its data,
// length, loop (in bytes, within the data), volume and card flags live in the `Sample`.
struct XmSampleInfo {
    char name[23];       // NUL-terminated
    int8_t finetune;     // -128..127, 1/128 semitone
    int8_t relativeNote; // -96..95 semitones: 0 plays C-4 as C-4
    uint8_t pan;         // 0 (left) .. 255 (right)
    uint8_t loopKind;    // XM_LOOP_NONE, _FORWARD, _PINGPONG, as played (no loop when empty)
    uint8_t rawType;     // the type byte as written
};

} // namespace gf1

// FastTracker 2 playback: what the row reader, the effects and the per-tick outputs share.
//
// Pitches are FT2 periods: in linear mode 7680 - note x 64 - finetune / 2 (64 units a
// semitone), in Amiga mode four times the Amiga's period (1712 is C-4); both turn into Hz for
// the voice each tick. Slides move a period by 4 units per step in either mode.
#pragma once

#include "sequencer/Channel.h"
#include "song/XmRecords.h"

#include <cstdint>

namespace gf1 {
class XmSong;
}

namespace gf1::xm {

inline constexpr int32_t FADE_FULL = 65536;

// Effects beyond 0..F, by letter in the loader's numbering.
inline constexpr uint8_t letter(char c) {
    return uint8_t(c - 'G' + 0x10);
}

// What XM keeps per channel beyond the shared Channel.
struct XmChannel {
    int32_t instrument; // 1-based; 0 none yet
    int32_t realNote;   // 0-based, the sample's relative note included
    int32_t finetune;   // -128..127
    uint8_t panning;    // 0..255
    uint8_t volumeColumn;
    bool keyOn;
    int32_t fadeVolume; // 0..FADE_FULL
    int32_t volumeTick, panningTick;
    int32_t autoVibratoTicks;
    uint8_t autoVibratoPos;
    int32_t vibratoDelta; // period units, this tick only
    int32_t tremoloDelta; // volume units, this tick only
    int32_t arpeggioSemitones;
    // Remembered parameters.
    uint8_t portaUp, portaDown, volumeSlide, fineUp, fineDown, fineVolumeUp, fineVolumeDown;
    uint8_t extraFineUp, extraFineDown, globalSlide, panSlide, retrig, tremor, offset;
    // E6x: this channel's loop start and the passes still to go.
    int32_t loopRow, loopLeft;
    // EDx: the delayed cell.
    XmCell delayed;
};

struct XmState {
    const XmSong* song;
    XmChannel channels[32];
    // What the row's flow commands asked for; the row reader applies it after the last channel.
    int32_t jumpTo, breakTo, loopTo;
    // The row the next pattern starts at when this one runs out: FT2 leaves an E60's row there
    // until a B or D takes its place.
    int32_t nextPatternRow;
};
extern XmState state;

XmChannel& extra(const Channel& channel);

// Pitch (XmPitch.cpp).
void buildTables();
int32_t notePeriod(int32_t realNote, int32_t finetune, bool linear);
uint32_t periodHertz(int32_t period, bool linear);
int32_t clampPeriod(int32_t period, bool linear);
uint32_t shiftSemitones(uint32_t hertz, int32_t semitones);

// Cells and effects (XmEffects.cpp).
void decodeCell(Channel& channel, const XmCell& cell);
void rowEffect(Channel& channel);
void tickEffect(Channel& channel, int32_t tick);
void keyOff(Channel& channel);

// Envelopes, fadeout, auto-vibrato and the outputs (XmOutputs.cpp).
void restartEnvelopes(XmChannel& x);
void tickChannel(Channel& channel);

} // namespace gf1::xm

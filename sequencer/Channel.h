// The playback state of one track: sample, pitch, volume, pan and the memory of its effects.
#pragma once

#include "song/PatternCell.h"

#include <cstdint>

namespace gf1 {

// A channel's volume, and a song's global volume: 0..MAX_VOLUME.
inline constexpr int32_t MAX_VOLUME = 64;

// One of the Player's 32 channels: the operations read the Player's bound song, so they run
// only between Player::play and Player::release, from the tick (or with the tick kept out).
struct Channel {
    void reset();
    void decodeCell(const PatternCell& cell);
    void rowEffect();
    void tickEffect();

    int32_t sampleOffset;
    int32_t period;
    int32_t outPeriod;
    int32_t portaTarget;
    int32_t finetuneBase;
    uint8_t retrigCount;
    uint8_t pan;
    uint16_t sample; // index into the song's samples (an XM song can have more than 256)
    uint8_t effect;
    uint8_t param;
    uint8_t trigger;
    uint8_t waveforms;
    uint8_t vibratoDepth;
    uint8_t vibratoSpeed;
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t glissando;
    uint8_t portaDown;
    uint8_t portaSpeed;
    uint8_t note;
    uint8_t paramY;
    uint8_t paramX;
    int8_t vibratoPos;
    int8_t tremoloPos;
    int8_t volume;
    int8_t outVolume;
    uint8_t lastVolume;

    // Beyond MOD and DSM: the state of the formats whose pitch is a frequency (see
    // sequencer/FormatRules.h). Channel::reset clears it like the rest.
    uint32_t outFrequency; // Hz handed to the voice when the Player's pitchInHertz is set
    uint32_t c4Speed;      // Hz of C-4 for the current sample (S3M S2x changes it per channel)
    uint8_t sharedParam;   // S3M: the last non-zero parameter of any command
    uint8_t noteStopped;   // S3M: a cut stopped the sample; only a new note sounds again
    int32_t vibratoOffset; // S3M: the vibrato's last offset, held on a row's first tick
    uint8_t tremorCount;   // ticks into the present on-and-off cycle of tremor
    uint8_t delayTick;     // tick of a delayed note, 0 = none waiting
    uint8_t delayedNote;   // the delayed cell: note, instrument, volume column
    uint8_t delayedInstrument;
    uint8_t delayedVolume;
};

} // namespace gf1

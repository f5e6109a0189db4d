// How the sequencer plays the formats beyond MOD and DSM, and what every format hands the voice.
//
// Whatever the file format, the driver sees the same per channel and tick: a pitch, a volume
// 0..64 (already scaled by the song's global volume and, where the format has them, by the
// volume envelope and the fadeout), a pan 0..15 and, when `trigger` is set, a note start made of
// the sample, a byte offset into it and the sample's flags (8/16-bit, forward or bidirectional
// loop). The pitch is an Amiga period (`outPeriod`) for MOD and DSM, turned into the card's
// frequency register by the device's period table, or a frequency in Hz (`outFrequency`) when
// the Player's `pitchInHertz` is set; both go through the one conversion of the device that
// rounds a rate to the nearest register step. The master volume is applied by the device last.
//
// MOD and DSM keep their own row decoder and effect table (Channel::decodeCell and the table in
// effects/EffectTable.cpp); a later format brings a FormatRules record instead: its row reader,
// which also moves `row` and `position` and records `lastRead`, and its per-channel tick, which
// runs the tick effects and then sets the outputs above. The Player's tick counting (speed,
// pattern delay) is shared.
//
// XM (sequencer/xm/) fits the same frame: its tickChannel advances the volume and panning
// envelopes (points, sustain, loop), the fadeout after a key-off and the auto-vibrato once per
// tick, and folds them into outVolume (volume x envelope x fadeout x global volume), pan
// (envelope around the channel's pan, then >> 4 to the card's 16 positions) and outFrequency
// (linear or Amiga period to Hz); ping-pong loops use SAMPLE_BIDIRECTIONAL, 16-bit data
// SAMPLE_16BIT. Its startSong binds the XmSong (patterns of 1..256 rows, the instruments); its
// per-channel state lives beside the Channels, in xm::state.
#pragma once

#include "sequencer/Channel.h"

#include <cstdint>

namespace gf1 {

struct Player;
class Song;

struct FormatRules {
    void (*readRow)(Player& player);        // the next row into the channels, row effects included
    void (*tickChannel)(Channel& channel);  // tick effects of one channel, then its outputs
    void (*startChannel)(Channel& channel); // after Channel::reset and the pan; may be none
    bool pitchInHertz;
    // After the Player is set up from the shared model: what the format keeps beyond it.
    void (*startSong)(Player& player, const Song& song);
    // The song's first row is read on the first tick after Song::play, and that tick runs as
    // the song starts (Player::firstTickAtStart), as the trackers of S3M and XM play it; without
    // it, on the tick that first reaches `speed`, a timer period after each other (MOD, DSM).
    // Measured; pinned by S3mFlow.FirstRowSoundsAtOnce, XmFlow.FirstRowSoundsAtOnce and
    // FirstRow.SoundsAtOnceInS3mAndXm.
    bool firstRowOnFirstTick;
};

// The rules for a song's effectSet (sequencer/FormatRules.cpp keeps one row per format that
// brings its own); none for MOD, DSM and Soundtracker songs.
const FormatRules* rulesFor(int32_t effectSet);

// The S3M rules (sequencer/s3m/).
extern const FormatRules s3mRules;
// The XM rules (sequencer/xm/).
extern const FormatRules xmRules;

} // namespace gf1

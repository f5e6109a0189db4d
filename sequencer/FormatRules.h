// How the sequencer plays the formats beyond MOD and DSM, and what every format hands the voice.
//
// Whatever the file format, the driver sees the same per voice and tick, in the Player's voice
// table (sequencer/VoiceTable.h): a pitch, a volume 0..64 (already scaled by the song's global
// volume and, where the format has them, by the volume envelope and the fadeout), a pan 0..15
// and, when `trigger` is set, a note start made of the sample, a byte offset into it and the
// sample's flags (8/16-bit, forward or bidirectional loop). The pitch is an Amiga period for MOD
// and DSM, turned into the card's frequency register by the device's period table, or a
// frequency in Hz (from `outFrequency`) when the Player's `pitchInHertz` is set; both go through
// the one conversion of the device that rounds a rate to the nearest register step. The master
// volume is applied by the device last. A format with one voice per channel leaves the table to
// the Player, which fills it from channel n's outputs into voice n; one whose notes outlive their
// channel brings its own fill.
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
//
// IT (sequencer/it/) keeps notes sounding after their channel has moved on, so it leaves the
// Channels aside: its tick counts IT's rows and delays itself, its notes live in it::state, and
// its fillVoices hands the card the notes of a pool of voices (poolVoicesFor sizes it), with a
// sustain loop where the sample has one.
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
    // the song starts (Player::firstTickAtStart), as the trackers of S3M, XM and IT play it;
    // without it, on the tick that first reaches `speed`, a timer period after each other (MOD,
    // DSM). Measured; pinned by S3mFlow.FirstRowSoundsAtOnce, XmFlow.FirstRowSoundsAtOnce and
    // FirstRow.SoundsAtOnceInS3mAndXm.
    bool firstRowOnFirstTick;
    // After each tick: the voice table; none for one voice per channel.
    void (*fillVoices)(Player& player) = nullptr;
    // A format that counts its own ticks (rows of their own lengths, delays in ticks): the whole
    // tick but the voice table. None: the Player counts, with readRow and tickChannel.
    void (*tick)(Player& player) = nullptr;
    // The card voices a song asks for when its notes share a pool of voices rather than play
    // one per channel; none: one per channel. It may play the song on the Player to find out.
    int32_t (*poolVoicesFor)(Song& song) = nullptr;
};

// The rules for a song's effectSet (sequencer/FormatRules.cpp keeps one row per format that
// brings its own); none for MOD, DSM and Soundtracker songs.
const FormatRules* rulesFor(int32_t effectSet);

// The S3M rules (sequencer/s3m/).
extern const FormatRules s3mRules;
// The XM rules (sequencer/xm/).
extern const FormatRules xmRules;
// The IT rules (sequencer/it/).
extern const FormatRules itRules;

} // namespace gf1

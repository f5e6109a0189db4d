// What the sequencer hands the card after each tick: one output per card voice, whatever the
// format.
#pragma once

#include "song/Sample.h"

#include <cstdint>

namespace gf1 {

struct Player;
class Song;

// The card's voices; a song's outputs take the lowest ones, single samples the rest.
inline constexpr int MAX_VOICES = 32;

// VoiceOutput::flags.
inline constexpr uint8_t VOICE_PITCH_IN_HERTZ = 0x01; // `pitch` is Hz, not an Amiga period
// The voice loops between sustainStart and sustainEnd instead of the sample's own loop; when
// the flag goes (a note off), the sample's own loop, or none, takes over from where it is.
inline constexpr uint8_t VOICE_SUSTAIN_LOOP = 0x02;
inline constexpr uint8_t VOICE_SUSTAIN_PINGPONG = 0x04; // that loop runs forward and back
// No note holds the voice: once its volume is down nothing more needs writing to it.
inline constexpr uint8_t VOICE_RESTING = 0x08;

// One voice as this tick leaves it. The pitch, volume and pan hold every tick; `trigger` asks
// for a note start this tick, which the driver makes after fading the voice out if it still
// sounds, from the sample and offset the table holds then.
struct VoiceOutput {
    const Sample* sample; // the note's sample; none: a note start leaves the voice halted
    int32_t offset;       // bytes into the sample where a started note begins
    int32_t pitch;        // an Amiga period, or Hz with VOICE_PITCH_IN_HERTZ
    int8_t volume;        // 0..64, before the master volume
    uint8_t pan;          // 0 (left) .. 15 (right)
    uint8_t trigger;
    uint8_t flags;
    uint32_t sustainStart; // bytes into the sample, with VOICE_SUSTAIN_LOOP
    uint32_t sustainEnd;   // the byte after the loop
};

// Voices 0 .. count - 1 belong to the song this tick.
struct VoiceTable {
    int32_t count;
    VoiceOutput voices[MAX_VOICES];
};

// The table of a format that plays channel n on voice n.
void fillVoicesFromChannels(Player& player);

// The card voices a song plays on: one per channel (at most MAX_VOICES), or, where its notes
// outlive their channels, a pool of voices that any count from 1 up can serve. Finding a pool's
// size may play the song through on the Player (as a row trace does), so a song is asked only
// while nothing plays.
struct VoiceNeed {
    int32_t voices;
    bool pool;
};
VoiceNeed voiceNeed(Song& song);

} // namespace gf1

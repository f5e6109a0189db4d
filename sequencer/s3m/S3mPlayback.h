// Scream Tracker 3 playback: what the row reader and the effects share.
//
// An S3M pattern cell is 5 bytes, kept as the file has them: note (high nibble octave, low
// nibble semitone; 0xFF none, 0xFE cut), instrument (1-based, 0 none), volume column (0..64,
// 0xFF none), command (1 = A .. 26 = Z, 0 none) and its info byte. Pitches are ST3 periods
// (four times the Amiga's, so that extra-fine slides have a unit of their own); each tick the
// channel's output period becomes a frequency, 14317056 / period Hz.
#pragma once

#include "sequencer/Channel.h"

#include <cstdint>

namespace gf1::s3m {

inline constexpr int CELL_BYTES = 5;
inline constexpr uint8_t NOTE_NONE = 0xFF;
inline constexpr uint8_t NOTE_CUT = 0xFE;
inline constexpr uint8_t VOLUME_NONE = 0xFF;

// Commands by letter.
inline constexpr uint8_t command(char letter) {
    return uint8_t(letter - 'A' + 1);
}

// The ST3 period of a note (octave x 12 + semitone) for a sample whose C-4 plays at c4Speed Hz;
// 0 when the sample has no speed.
int32_t notePeriod(int note, uint32_t c4Speed);

// The row's cell into the channel: memory, note, instrument, volume column; a delayed note
// waits for its tick.
void decodeCell(Channel& channel, const uint8_t* cell);
// The row's first-tick part of the channel's command.
void rowEffect(Channel& channel);
// Every tick: the command's tick part, then the outputs (frequency, volume with tremolo,
// tremor and global volume).
void tickChannel(Channel& channel);

// What the row's flow commands asked for; the row reader applies it after the last channel.
struct RowFlow {
    int32_t jumpTo;  // B: order, or -1
    int32_t breakTo; // C: row, or -1
    int32_t loopTo;  // SBx: row to go back to, or -1
};
extern RowFlow rowFlow;

} // namespace gf1::s3m

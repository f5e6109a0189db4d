// Why the device would not take a song, in numbers the user can act on: card memory needed
// against fitted, or voices asked for against the card's limit.
#pragma once

#include "song/Song.h"

#include <string>

namespace gf1 {

// What the player knows of the run that the device is not asked about.
struct PrepareContext {
    std::string file;
    int cardMemoryKb = 1024;
};

// Set by the entry before each song is handed to the device.
void setPrepareContext(const PrepareContext& context);

// The voices GusDevice::open accepts at most, song channels and extra voices together.
inline constexpr int DEVICE_VOICE_LIMIT = 32;

// Card memory a song's samples take, in bytes, as the heap hands it out (32-byte granules,
// 8 bytes past each sample for the voice's look-ahead).
uint64_t cardBytesNeeded(const Song& song);

// The smallest card memory (256, 512, 768 or 1024 KB) whose banks hold the samples, placing each
// whole in one 256 KB bank; 0 when even the largest does not.
int cardMemoryThatFits(const Song& song);

// The cause after "gf1play: FILE: ", or empty when the code needs no more than its message.
std::string prepareCause(SoundError code, const Song& song, int extraVoices, int cardMemoryKb);

// printError(code), then the cause on standard error when there is one.
void explainPrepareFailure(SoundError code, const Song& song, int extraVoices);

} // namespace gf1

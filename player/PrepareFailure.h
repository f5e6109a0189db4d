// Why the device would not take a song, in numbers the user can act on: card memory needed
// against fitted, or voices asked for against the card's limit; and what it did to take one.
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

// The cause after "gf1play: FILE: ", or empty when the code needs no more than its message.
std::string prepareCause(SoundError code, const Song& song, int extraVoices, int cardMemoryKb);

// printError(code), then the cause on standard error when there is one.
void explainPrepareFailure(SoundError code, const Song& song, int extraVoices);

// After a preparation: on standard error, once, how the card holds samples that did not fit as
// loaded (describeHeldForms); nothing when it holds them as they were.
void noteCardFit(const Song& song);

} // namespace gf1

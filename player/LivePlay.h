// Live play: the card's frames to the system's sound output while the key loop runs.
#pragma once

#include "device/SoundDevice.h"
#include "emu/Machine.h"
#include "song/Song.h"

#include <string>

namespace gf1 {

// Returns the exit status: 0 when the user (or a signal) ended it, 1 after printing a failure.
int playLive(SoundDevice& device, Machine& machine, Song& song, const std::string& fileName,
             int extraVoices);

} // namespace gf1

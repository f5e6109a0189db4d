// A song played through the driver on a rig, and the pitch of what came out.
#pragma once

#include "CardRig.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gf1::test {

// Prepares and starts the song, renders `seconds` of the card's output, stops and frees it.
std::vector<int16_t> render(CardRig& rig, Song& song, double seconds);

// Left plus right of each stereo frame from `firstFrame` on.
std::vector<double> monoFrom(const std::vector<int16_t>& stereo, size_t firstFrame);

// Frequency of a mono signal from its rising zero crossings, interpolated between samples.
double measuredHz(const std::vector<double>& signal, double rateHz);

} // namespace gf1::test

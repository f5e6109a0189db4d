// The smaller forms the card may hold a sample in when its song does not fit as loaded.
#pragma once

#include "song/Sample.h"

namespace gf1 {

// Both take a sample as loaded (loop fields as offsets, not on a card) and rewrite its data in
// place, taking no memory: a song is reduced when memory is short. The block keeps its size;
// `length` says how much of it is the sample.

// A 16-bit sample as the high byte of each frame: half the card memory, the same frames.
void narrowSample(Sample& sample);

// Every two frames as their mean, the loop in frames halved with them: half the card memory, and a
// rateShift one higher, by which the driver keeps the pitch. The card holds a sample at a lower
// rate only once it is 8-bit: a 16-bit one is narrowed first.
void halveSampleRate(Sample& sample);

} // namespace gf1

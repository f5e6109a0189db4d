// The checks every format's invariants make of its samples, and the way their faults are named.
#pragma once

#include "song/Sample.h"

#include <cstdint>
#include <string>

namespace gf1 {

// "what index", as a fault names the record it found: "sample 3".
std::string faultAt(const char* what, int index);

// The first broken promise of a sample whose format keeps its loop kind beside the card's flags
// (XM, IT: `loopKind` 0 none, 1 forward, 2 ping-pong), or "": data exactly when it has a length,
// volume 0..64, only the card's flags, a loop inside the data and of the kind the flags say, and
// none of the MOD fields nor a card address.
std::string findLoopKindSampleFault(const Sample& s, uint8_t loopKind);

// The first difference between sample `number` and its copy, or "": every field but the data,
// then the data, which the copy holds apart.
std::string findSampleCopyFault(const Sample& original, const Sample& copy, int number);

} // namespace gf1

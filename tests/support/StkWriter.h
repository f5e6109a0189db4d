// A 15-sample (Soundtracker) MOD from a 4-channel ModWriter fixture: the same file without
// sample headers 16..31 and without the tag.
#pragma once

#include "support/ModWriter.h"

#include <cstdint>
#include <vector>

namespace gf1::test {

// Samples 16..31 of the writer must be empty.
std::vector<uint8_t> soundtrackerBytes(const ModWriter& writer);

} // namespace gf1::test

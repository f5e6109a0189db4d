// Module formats gf1play knows by their signatures but does not play, so that a file of one is
// refused by its name rather than as a module of no known format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gf1 {

// What the file's first bytes are, said with its article ("a MultiTracker module (MTM)"); none
// when they carry no signature of such a format.
const char* unplayedFormatOf(const uint8_t* bytes, size_t size);

} // namespace gf1

// Failures of the library as the user reads them: one fixed message per code.
#pragma once

#include "song/SoundError.h"

namespace gf1 {

// The code's message and a newline on standard output.
void printError(SoundError code);

} // namespace gf1

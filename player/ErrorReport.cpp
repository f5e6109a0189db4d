// printError: the message table on standard output.
#include "player/ErrorReport.h"

#include <cstdio>

namespace gf1 {

void printError(SoundError code) {
    std::printf("%s\n", errorMessage(code));
}

} // namespace gf1

// Failures of the library as the user reads them: one fixed message per code.
#pragma once

#include "song/SoundError.h"

#include <string>

namespace gf1 {

// The code's message and a newline on standard output.
void printError(SoundError code);

// "gf1play: SUBJECT: CAUSE" on standard error, after whatever standard output holds so far, so a
// shared terminal shows the table's message first.
void printCause(const std::string& subject, const std::string& cause);

// "gf1play: MESSAGE" and the pointer to --help, as every usage error ends.
std::string usageErrorText(const std::string& message);

} // namespace gf1

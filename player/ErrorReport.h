// Failures of the library as the user reads them: one fixed message per code.
#pragma once

#include "song/SoundError.h"

#include <string>

namespace gf1 {

// The code's message and a newline on standard output.
void printError(SoundError code);

// "gf1play: SUBJECT: CAUSE" on standard error, after whatever standard output holds so far, so a
// shared terminal shows the table's message first. Control characters in the subject (a file
// name) are written out.
void printCause(const std::string& subject, const std::string& cause);

// For a run whose standard output carries data (a WAV): the table's messages go to standard
// error from here on.
void printErrorsToStandardError();

// "gf1play: MESSAGE" and the pointer to --help, as every usage error ends; control characters
// in the message (from what was typed) written out.
std::string usageErrorText(const std::string& message);

} // namespace gf1

// printError: the message table on standard output.
#include "player/ErrorReport.h"

#include "player/ShownName.h"

#include <cstdio>

namespace gf1 {

namespace {

bool toStandardError = false;

} // namespace

void printError(SoundError code) {
    std::fprintf(toStandardError ? stderr : stdout, "%s\n", errorMessage(code));
}

void printCause(const std::string& subject, const std::string& cause) {
    std::fflush(stdout);
    std::fprintf(stderr, "gf1play: %s: %s\n", shownName(subject).c_str(), cause.c_str());
}

void printErrorsToStandardError() {
    toStandardError = true;
}

std::string usageErrorText(const std::string& message) {
    // The message may quote what was typed: file names, values.
    return "gf1play: " + shownName(message) + "\nRun 'gf1play --help' for the options.\n";
}

} // namespace gf1

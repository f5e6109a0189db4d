// Runs the gf1play binary and captures what it printed and its exit status.
#pragma once

#include <string>
#include <vector>

namespace gf1::test {

struct ProgramRun {
    int status = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Arguments are passed as they are (no shell); `env` entries "NAME=value" are added, "NAME" unsets.
ProgramRun runGf1play(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

} // namespace gf1::test

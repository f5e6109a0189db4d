// The title a module carries, for the line beside the status: a MOD's first 20 bytes.
#pragma once

#include <string>

namespace gf1 {

// Printable ASCII only, trailing blanks cut; empty when the file has none this can read.
std::string songTitle(const std::string& path);

// "mm:ss" of a duration in seconds (hours go on counting minutes).
std::string clockText(double seconds);

} // namespace gf1

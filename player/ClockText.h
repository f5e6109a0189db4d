// The elapsed and total time on the line beside the status.
#pragma once

#include <string>

namespace gf1 {

// "mm:ss" of a duration in seconds (hours go on counting minutes).
std::string clockText(double seconds);

} // namespace gf1

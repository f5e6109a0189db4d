// Whole seconds as minutes and seconds.
#include "player/ClockText.h"

#include <cstdio>

namespace gf1 {

std::string clockText(double seconds) {
    const long whole = seconds > 0 ? long(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

} // namespace gf1

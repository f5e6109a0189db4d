// A file name as the terminal shows it: control characters written out, so that a name holding
// an escape sequence cannot move the cursor, change colours or retitle the window.
#pragma once

#include <string>

namespace gf1 {

// "\n", "\t", "\r" and "\xHH" for the other C0 controls and DEL, "\u0080".."\u009f" for the C1
// controls in UTF-8; everything else (other UTF-8 text included) as it is.
std::string shownName(const std::string& name);

} // namespace gf1

// A text field of a module (a title, a name) as a terminal may show it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace gf1 {

// Up to the first NUL of the `size` bytes; each byte outside printable ASCII (control
// characters, escape sequences, a code page's letters) shown as '.'; trailing blanks dropped.
std::string printableText(const char* bytes, size_t size);

inline std::string printableText(const char* text) {
    return printableText(text, std::strlen(text));
}

} // namespace gf1

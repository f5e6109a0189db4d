// Every way out of the program: the card shut down first, then the loader gives the IRQs back,
// puts the vectors and the 8259s as they were at the start, frees the memory and sets the
// errorlevel.
#pragma once

#include <cstdint>

namespace gf1::dos {

inline constexpr uint32_t EXIT_FAULT = 3; // a processor exception ended the program

// Run first on every exit (the front end shuts the card down here); set once.
void setExitHook(void (*hook)());

[[noreturn]] void finish(uint32_t status);
// The message on standard output, then finish(1).
[[noreturn]] void fail(const char* message);

} // namespace gf1::dos

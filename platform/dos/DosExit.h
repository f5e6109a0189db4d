// Every way out of the program: the card shut down, the vectors and the 8259 masks as they were
// at the start, the XMS block freed, then the errorlevel.
#pragma once

#include <cstdint>

namespace gf1::dos {

// Remembers the 8259 masks; called once at the start.
void saveMachineState();

// Run first on every exit (the front end shuts the card down here); set once.
void setExitHook(void (*hook)());

[[noreturn]] void finish(uint32_t status);
// The message on standard output, then finish(1).
[[noreturn]] void fail(const char* message);

} // namespace gf1::dos

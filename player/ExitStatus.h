// The program's exit statuses, as --help, the man page and the README list them.
#pragma once

namespace gf1 {

inline constexpr int EXIT_FAILED = 1; // a file could not be played or written; it was said why
inline constexpr int EXIT_USAGE = 2;

// A run stopped by `signal` (130 for SIGINT, 143 for SIGTERM).
inline constexpr int exitStatusFor(int signal) {
    return 128 + signal;
}

} // namespace gf1

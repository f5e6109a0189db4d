#!/usr/bin/env bash
# Live play with keys from a pipe on SDL's dummy output: the audio thread runs the card and the
# song while the foreground steps volume and position and seeks with [ and ]. Under
# ThreadSanitizer this is the check of the whole live path.
set -euo pipefail
binary=$1 module=$2
out=$( (sleep 0.8; printf '++MMK-'; sleep 0.5; printf '][]'; sleep 0.5; printf '\033') |
    SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" timeout 20 "$binary" "$module" 2>/dev/null)
case "$out" in
*"MVOL: 255 SP: 002/014"*"MVOL: 254 SP: 001/014"*) echo "live keys: ok" ;;
*) printf 'unexpected output:\n%s\n' "$out"; exit 1 ;;
esac

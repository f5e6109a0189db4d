#!/usr/bin/env bash
# Live play of a 7.4 s song on SDL's dummy output with a pause in it: Space stops the card on
# the audio thread and starts it again, and the song then ends by itself with status 0. Under
# ThreadSanitizer this checks the pause and the end as the two threads share them.
set -euo pipefail
binary=$1 module=$2
status=0
(sleep 1; printf ' '; sleep 1; printf ' ') |
    SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" timeout 40 "$binary" "$module" \
        >/dev/null 2>&1 || status=$?
[ "$status" = 0 ] || { echo "live pause and end: exit status $status"; exit 1; }
echo "live pause and end: ok"

#!/usr/bin/env bash
# Live play on SDL's dummy output with the port trace on: the audio thread's accesses, the
# foreground's and the trace writer's thread meet in one record. Under ThreadSanitizer this is the
# check of the trace's locking; the file must hold the open's and the ticks' accesses. --volume
# skips the level pass, which would take the second the keys allow under the sanitizer.
set -euo pipefail
binary=$1 module=$2
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
(sleep 0.6; printf '+'; sleep 0.4; printf '\033') |
    SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" timeout 20 \
        "$binary" "$module" --volume 255 --trace-ports "$trace" >/dev/null 2>&1
lines=$(grep -vc '^#' "$trace")
ticks=$(awk '!/^#/ && $1 > 0 { n++ } END { print n + 0 }' "$trace")
if [ "$lines" -gt 1000 ] && [ "$ticks" -gt 100 ]; then
    echo "live trace: $lines accesses, $ticks in card time"
else
    echo "live trace: $lines lines, $ticks after frame 0"; head -5 "$trace"; exit 1
fi

#!/usr/bin/env bash
# Key to audible change through a private sound server: bench/live_latency.sh BUILD_DIR [TRIALS]
# The player holds one tone (tremolo.mod: the master volume reaches the voice on every tick);
# level_watch records the sink's monitor, writes 200 volume keys to the player's input at a
# known moment and reports when the recorded level moved.
# The figure includes the monitor's own capture fragment (10 ms asked for).
set -euo pipefail
build=$(cd "${1:?usage: bench/live_latency.sh BUILD_DIR [TRIALS]}" && pwd)
trials=${2:-8}
here=$(cd "$(dirname "$0")/.." && pwd)
server="$here/tests/e2e/sound-server.sh"
work=$(mktemp -d /tmp/gf1lat.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    [ -n "${SOUND_SERVER_DIR:-}" ] && bash "$server" stop "$SOUND_SERVER_DIR" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

"$build/tests/e2e/make_fixture" "$work"
eval "$(bash "$server" start)"
mkfifo "$work/keys"
parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=10 \
    --device="$SOUND_SINK.monitor" 2>/dev/null | "$build/tests/e2e/level_watch" "$work/keys" 44100 "$trials" &
watch=$!
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-pulseaudio} setsid -w "$build/player/gf1play" "$work/tremolo.mod" \
    <"$work/keys" >/dev/null 2>"$work/player.err" &
pids+=($!)
status=0
wait "$watch" || status=$?
[ "$status" = 0 ] || { cat "$work/player.err" >&2; exit "$status"; }
echo "(driver ${SDL_AUDIODRIVER:-pulseaudio}; the player's device buffer is at most 50 ms)"

#!/usr/bin/env bash
# CPU use of live play through a private sound server, from /proc:
#   bench/live_cpu.sh BUILD_DIR [MODULE] [SECONDS]
# Use a Release build. Prints the whole process and each thread, in percent of one core.
set -euo pipefail
build=$(cd "${1:?usage: bench/live_cpu.sh BUILD_DIR [MODULE] [SECONDS]}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
module=${2:-$here/tests/data/corpus/tecnoballz-data--tecnoballz.mod}
seconds=${3:-10}
server="$here/tests/e2e/sound-server.sh"
work=$(mktemp -d /tmp/gf1cpu.XXXXXX)
player=""
cleanup() {
    [ -n "$player" ] && kill -TERM "$player" 2>/dev/null || true
    [ -n "${SOUND_SERVER_DIR:-}" ] && bash "$server" stop "$SOUND_SERVER_DIR" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# Nanoseconds on a CPU, from schedstat (finer than the clock ticks of stat).
cpu_ns() { awk '{ print $1 }' "$1/schedstat"; }
snapshot() { # PID: "TID NAME NS" per thread
    local t
    for t in /proc/"$1"/task/*; do
        echo "${t##*/} $(tr ' ' _ <"$t/comm") $(cpu_ns "$t")"
    done
}

eval "$(bash "$server" start)"
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-pulseaudio} setsid -w "$build/player/gf1play" "$module" \
    </dev/null >"$work/out" 2>"$work/err" &
player=$!
for _ in $(seq 500); do grep -q MVOL "$work/out" && break; sleep 0.01; done
grep -q MVOL "$work/out" || { cat "$work/err" >&2; exit 1; }
sleep 1 # past the start-up
ticks_before=$(awk '{ print $14 + $15 }' "/proc/$player/stat")
snapshot "$player" >"$work/before"
start=$(date +%s%N)
sleep "$seconds"
snapshot "$player" >"$work/after"
ticks_after=$(awk '{ print $14 + $15 }' "/proc/$player/stat")
wall_ns=$(($(date +%s%N) - start))

echo "live play of $(basename "$module") for $seconds s, driver ${SDL_AUDIODRIVER:-pulseaudio}:"
awk -v wall="$wall_ns" 'NR == FNR { before[$1] = $3; next }
    { used = $3 - before[$1]; total += used
      if (used > 0) printf "  thread %-16s %6.2f %% of one core\n", $2, 100 * used / wall }
    END { printf "  process          %6.2f %% of one core (threads summed, schedstat)\n", 100 * total / wall }' \
    "$work/before" "$work/after"
awk -v t="$((ticks_after - ticks_before))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "  process          %6.2f %% of one core (utime+stime in /proc/PID/stat)\n", 100 * t / hz / s }'

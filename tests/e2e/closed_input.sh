#!/usr/bin/env bash
# Keys from input that is not a terminal and ends at once: the song plays on, without a busy
# loop, until a signal ends it; also keys piped in work.
source "$(dirname "$0")/lib.sh"
fixtures
ticks_per_second=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# start_player NAME: the player on dummy output, its input from wherever the caller redirected.
start_player() {
    # No controlling terminal, so the status line comes to standard output.
    SDL_AUDIODRIVER=dummy setsid -w "$GF1PLAY" "$work/steady.mod" >"$work/$1.out" 2>"$work/$1.err" &
    pid=$!
    at_exit "kill_ours $pid"
}

check_plays_on_then_stops() { # NAME PID
    local name=$1 pid=$2
    wait_for 20 grep -q 'MVOL: 255 SP: 000/003' "$work/$name.out" || fail "$name: no status line"
    local before after
    before=$(cpu_ticks "$pid")
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || fail "$name: the end of input ended the program"
    after=$(cpu_ticks "$pid")
    # A loop that spins on the ended input takes a whole core; playing takes a few percent.
    local percent=$(((after - before) * 200 / (ticks_per_second * 3)))
    say "$name: ${percent}% of a core while playing on"
    [ "$percent" -lt 60 ] || fail "$name: the key loop spins after the end of input"
    kill -TERM "$pid"
    local deadline=$(($(now_ms) + 10000))
    while kill -0 "$pid" 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do sleep 0.02; done
    kill -0 "$pid" 2>/dev/null && fail "$name: SIGTERM did not end the program"
    local status=0
    wait "$pid" || status=$?
    [ "$status" = 143 ] || fail "$name: exit status $status after SIGTERM"
    grep -q '^Use +/- to control master volume$' "$work/$name.out" || fail "$name: no hint"
    [ ! -s "$work/$name.err" ] || {
        cat "$work/$name.err" >&2
        fail "$name: printed on standard error"
    }
}

start_player devnull </dev/null
check_plays_on_then_stops devnull "$pid"

# A pipe whose writer is gone before the program reads it.
mkfifo "$work/closed"
(exec 3>"$work/closed") &
start_player closed_pipe <"$work/closed"
check_plays_on_then_stops closed_pipe "$pid"

# Keys piped in: - twice and Esc end the program by themselves.
printf -- '--\033' | {
    SDL_AUDIODRIVER=dummy timeout 20 setsid -w "$GF1PLAY" "$work/steady.mod" >"$work/piped.out" || fail "piped keys: exit status $?"
}
tr '\r' '\n' <"$work/piped.out" | grep -qx 'MVOL: 253 SP: 000/003' || {
    cat -A "$work/piped.out" >&2
    fail "piped keys were not read"
}
say "ok"

#!/usr/bin/env bash
# SIGTERM and SIGINT at points spread over start-up and play (before the terminal is raw, while
# the song is prepared, in the key loop): the program always ends, never leaves the terminal
# raw and never trips a sanitizer.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

delays_ms=(0 5 15 30 60 100 160 250 400 700)
i=0
for delay in "${delays_ms[@]}"; do
    sig=TERM
    [ $((i % 2)) = 1 ] && sig=INT
    name="d${delay}"
    pane_start "$name" env SDL_AUDIODRIVER=dummy "$GF1PLAY" "$work/steady.mod"
    started=$(now_ms)
    pid=""
    # The pane's shell first waits in short sleeps: take the child only once it is the program.
    until [ -n "$pid" ] || [ $(($(now_ms) - started)) -gt 5000 ]; do
        pid=$(pane_child "$name")
        [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = gf1play ] || pid=""
    done
    [ -n "$pid" ] || fail "$name: the program did not start"
    sleep "$(printf '0.%03d' "$delay")"
    kill -s "$sig" "$pid" 2>/dev/null || true
    expect_signal_end "$name" "$sig" "SIG$sig after $delay ms"
    i=$((i + 1))
done
say "ok"

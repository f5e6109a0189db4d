#!/usr/bin/env bash
# Songs that end: live play (SDL's dummy output) stops at the song's end with status 0,
# --seconds counts live, --loop plays on.
source "$(dirname "$0")/lib.sh"
fixtures
# No controlling terminal: the status lines come to standard output, one first line a song.
play() { SDL_AUDIODRIVER=dummy timeout 30 setsid -w "$GF1PLAY" "$@" </dev/null; }

# short.mod lasts 2.56 s: live play ends there by itself.
start=$(now_ms)
play "$work/short.mod" >"$work/end.out" 2>"$work/end.err" || fail "song end: exit status $?"
took=$(($(now_ms) - start))
[ "$took" -ge 2000 ] || fail "song end: over after $took ms, before the song was"
grep -q '^Use +/- to control master volume$' "$work/end.out" || fail "song end: no hint"
say "song end: exit 0 after $took ms"

# --seconds 1 ends a song of two minutes.
play "$work/steady.mod" --seconds 1 >/dev/null 2>&1 || fail "--seconds live: exit status $?"

# --loop plays on past the end until a signal.
SDL_AUDIODRIVER=dummy "$GF1PLAY" "$work/short.mod" --loop </dev/null >"$work/loop.out" 2>&1 &
pid=$!
at_exit "kill_ours $pid"
sleep 4
kill -0 "$pid" 2>/dev/null || fail "--loop: the program ended at the song's end"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 143 ] || fail "--loop: exit status $status after SIGTERM"

say "ok"

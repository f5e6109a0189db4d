#!/usr/bin/env bash
# Several files live (SDL's dummy output): they play in turn past one that fails, the hint
# printed once, and n and p step between them.
source "$(dirname "$0")/lib.sh"
fixtures
# No controlling terminal: the status lines come to standard output, one first line a song.
play() { SDL_AUDIODRIVER=dummy timeout 30 setsid -w "$GF1PLAY" "$@" </dev/null; }
songs_begun() { tr '\r' '\n' <"$1" | grep -c '^MVOL: '; }

# Three files, the middle one missing: the others play, its error is printed, status 1.
status=0
play "$work/short.mod" "$work/missing.mod" "$work/short.mod" >"$work/three.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "several files: exit status $status, not 1"
[ "$(songs_begun "$work/three.out")" = 2 ] || fail "several files: the two good files did not both play"
[ "$(grep -c '^Use +/- to control master volume$' "$work/three.out")" = 1 ] ||
    fail "several files: the hint should be printed once"
grep -q '^File not found$' "$work/three.out" || fail "several files: no message for the missing one"
say "several files live: both played, the missing one reported, status 1"

# n goes on to the next file at once, p at the first file plays it again: three songs heard,
# the last one to its end.
(sleep 1; printf p; sleep 1; printf n) |
    SDL_AUDIODRIVER=dummy timeout 30 setsid -w "$GF1PLAY" "$work/steady.mod" "$work/short.mod" \
        >"$work/keys.out" 2>&1 || fail "n and p: exit status $?"
[ "$(songs_begun "$work/keys.out")" = 3 ] || fail "n and p: not three songs begun"
say "n and p: previous at the first file replayed it, next went on"

say "ok"

#!/usr/bin/env bash
# What renders say and how long they are: a folder render's result lines name their files, the
# card's own rate below 44.1 kHz is named; --seconds is a limit that a shorter song ends before
# (live too), --loop plays on to it; --render - puts nothing but the WAV on standard output,
# the messages of a file that fails going to standard error.
source "$(dirname "$0")/lib.sh"
need soxi
fixtures
cp "$work/short.mod" "$work/second.mod"
level='peak -?[0-9.]+ dBFS, 0 clipped samples'

mkdir "$work/out"
"$GF1PLAY" "$work/short.mod" "$work/second.mod" --render "$work/out" 2>"$work/folder.err" ||
    fail "folder render: exit status $?"
for name in short second; do
    grep -Eqx "gf1play: $work/$name\.mod: $level" "$work/folder.err" ||
        fail "folder render: no result line for $name.mod: $(cat "$work/folder.err")"
done
"$GF1PLAY" "$work/short.mod" --voices 16 --render "$work/slow.wav" 2>"$work/slow.err"
grep -Eqx "gf1play: $level; 38,587 Hz: the card's rate at 16 voices; --rate 44100 converts" \
    "$work/slow.err" || fail "no rate on the result line: $(cat "$work/slow.err")"
say "result lines: named in a folder, the card's rate said"

# short.mod lasts 2.68 s (134 ticks of 20 ms: the first row's six, then 64 rows of two).
"$GF1PLAY" "$work/short.mod" --seconds 10 --render "$work/limit.wav" 2>/dev/null
"$GF1PLAY" "$work/short.mod" --seconds 10 --loop --render "$work/loop.wav" 2>/dev/null
[ "$(soxi -s "$work/limit.wav")" = 118188 ] || fail "--seconds 10: $(soxi -D "$work/limit.wav") s, not the song's 2.68"
[ "$(soxi -s "$work/loop.wav")" = 441000 ] || fail "--seconds 10 --loop: $(soxi -D "$work/loop.wav") s, not 10"
start=$(now_ms)
SDL_AUDIODRIVER=dummy timeout 30 "$GF1PLAY" "$work/short.mod" --seconds 10 </dev/null >/dev/null 2>&1 ||
    fail "--seconds 10 live: exit status $?"
took=$(($(now_ms) - start))
[ "$took" -lt 8000 ] || fail "--seconds 10 live: played $took ms of a 2.68 s song"
say "--seconds past the song's end: rendered 2.68 s, played $took ms; --loop rendered 10 s"

status=0
"$GF1PLAY" "$work/missing.mod" --render - >"$work/missing.out" 2>"$work/missing.err" || status=$?
[ "$status" = 1 ] && [ ! -s "$work/missing.out" ] || fail "--render - of a missing file: status $status, $(stat -c %s "$work/missing.out") bytes on standard output"
grep -qx 'File not found' "$work/missing.err" || fail "--render -: the table's message is not on standard error"
status=0
"$GF1PLAY" "$work/short.mod" "$work/missing.mod" --render - >"$work/one.out" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "--render - of two files: status $status" # a WAV is one song
say "--render -: standard output holds the WAV alone"
say "ok"

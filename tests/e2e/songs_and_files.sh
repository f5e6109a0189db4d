#!/usr/bin/env bash
# Songs that end and several files: live play (SDL's dummy output) stops at the song's end
# with status 0, --seconds counts live, --loop plays on; files play in turn past one that
# fails, the hint printed once; renders go into a folder, one file each, or as one WAV through
# a pipe.
source "$(dirname "$0")/lib.sh"
need soxi
fixtures
# No controlling terminal: the status lines come to standard output, one first line a song.
play() { SDL_AUDIODRIVER=dummy timeout 30 setsid -w "$GF1PLAY" "$@" </dev/null; }
songs_begun() { tr '\r' '\n' <"$1" | grep -c '^MVOL: '; }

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

# Into a folder: one WAV each (FLAC with --flac), the failing file reported, status 1.
mkdir "$work/out"
cp "$work/short.mod" "$work/second.mod"
status=0
"$GF1PLAY" "$work/short.mod" "$work/missing.mod" "$work/second.mod" --render "$work/out" \
    >"$work/folder.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "render into a folder: exit status $status, not 1"
for name in short second; do
    [ "$("$SOUND_FRAMES" "$work/out/$name.wav" | awk '{ print $4 }')" = wav ] ||
        fail "render into a folder: no $name.wav"
done
"$GF1PLAY" "$work/short.mod" "$work/second.mod" --render "$work/out" --flac >/dev/null 2>&1 ||
    fail "render FLAC into a folder: exit status $?"
[ "$("$SOUND_FRAMES" "$work/out/second.flac" | awk '{ print $4 }')" = flac ] ||
    fail "render into a folder: no second.flac"
status=0
"$GF1PLAY" "$work/short.mod" "$work/second.mod" --render "$work/one.wav" >/dev/null 2>&1 ||
    status=$?
[ "$status" = 2 ] || fail "several files into one file: exit status $status, not 2"
say "render into a folder: one file each"

# The render's level line: peak and clipped samples.
"$GF1PLAY" "$work/short.mod" --render "$work/short.wav" 2>"$work/level.err" >/dev/null
grep -Eq '^gf1play: peak -?[0-9.]+ dBFS, 0 clipped samples$' "$work/level.err" ||
    fail "no level line: $(cat "$work/level.err")"

# --render - through a pipe: a WAV whose header says exactly how long it is, the same frames
# as the render to a file.
"$GF1PLAY" "$work/short.mod" --render - 2>/dev/null | cat >"$work/piped.wav"
size=$(stat -c %s "$work/piped.wav")
riff=$(od -An -tu4 -j4 -N4 "$work/piped.wav" | tr -d ' ')
data=$(od -An -tu4 -j40 -N4 "$work/piped.wav" | tr -d ' ')
[ $((riff + 8)) = "$size" ] && [ $((data + 44)) = "$size" ] ||
    fail "--render -: header says RIFF $riff, data $data for a stream of $size bytes"
[ "$("$SOUND_FRAMES" "$work/piped.wav")" = "$("$SOUND_FRAMES" "$work/short.wav")" ] ||
    fail "--render -: not the frames of the render to a file"
cmp -s <(tail -c +45 "$work/piped.wav") <(sox "$work/short.wav" -t raw -) ||
    fail "--render -: other samples than the render to a file"
say "--render -: exact header through a pipe"
say "ok"

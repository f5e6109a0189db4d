#!/usr/bin/env bash
# Renders of several files: into a folder, one file each; one WAV through a pipe; the level
# line.
source "$(dirname "$0")/lib.sh"
need soxi
fixtures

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

#!/usr/bin/env bash
# --render of every corpus file: the same bytes run after run, the length asked for, sound in
# it; a FLAC holds the same samples as the WAV, and --rate converts to the length asked for,
# the same bytes run after run too.
source "$(dirname "$0")/lib.sh"
need sox soxi sha256sum
corpus=${GF1PLAY_CORPUS:?GF1PLAY_CORPUS must name the corpus folder}
seconds=3

# check_one FILE: prints "ok NAME" or a line that says what is wrong.
check_one() {
    local file=$1 name out
    name=$(basename "$file")
    out="$work/$name"
    "$GF1PLAY" "$file" --render "$out.a.wav" --seconds $seconds 2>"$out.err" &&
        "$GF1PLAY" "$file" --render "$out.b.wav" --seconds $seconds 2>>"$out.err" ||
        { echo "$name: render failed: $(head -c 300 "$out.err")"; return; }
    [ "$(sha256sum <"$out.a.wav")" = "$(sha256sum <"$out.b.wav")" ] ||
        { echo "$name: two renders differ"; return; }
    local rate frames
    rate=$(soxi -r "$out.a.wav")
    frames=$(soxi -s "$out.a.wav")
    # The file's rate is the card's 617400 / voices Hz cut to whole hertz; the length follows
    # the card's own rate.
    local want
    want=$(awk -v r="$rate" -v s=$seconds 'BEGIN { v = int(617400 / r + 0.5); c = 617400 / v;
        if (int(c) != r) c = r; printf "%d", int(s * c + 0.5) }')
    [ "$frames" = "$want" ] || { echo "$name: $frames frames at $rate Hz, not $seconds s"; return; }
    local peak
    peak=$(sox "$out.a.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || { echo "$name: silent (peak $peak)"; return; }
    echo "ok $name"
    rm -f "$out".*
}
export -f check_one
export GF1PLAY work seconds

# The S3M corpus lies beside the MOD one.
shopt -s nullglob
files=("$corpus"/*.mod "$corpus"/../s3m/*.s3m)
shopt -u nullglob
[ ${#files[@]} -gt 1 ] || fail "no corpus files in $corpus"
printf '%s\n' "${files[@]}" | xargs -P "$(nproc | awk '{ print ($1 > 4) ? 4 : $1 }')" -I{} bash -c 'check_one "$1"' _ {} \
    >"$work/results"
bad=$(grep -v '^ok ' "$work/results" || true)
[ -z "$bad" ] || fail "$(printf '\n%s' "$bad")"
[ "$(grep -c '^ok ' "$work/results")" = ${#files[@]} ] || fail "not every file was checked"

# FLAC is lossless: its samples are the WAV's. --rate gives the length at the new rate.
file=${files[0]}
"$GF1PLAY" "$file" --render "$work/x.wav" --seconds 2
"$GF1PLAY" "$file" --render "$work/x.flac" --seconds 2
[ "$(sox "$work/x.wav" -t raw - | sha256sum)" = "$(sox "$work/x.flac" -t raw - | sha256sum)" ] ||
    fail "the FLAC render holds other samples than the WAV render"
"$GF1PLAY" "$file" --render "$work/r.wav" --seconds 2 --rate 48000
[ "$(soxi -r "$work/r.wav")" = 48000 ] && [ "$(soxi -s "$work/r.wav")" = 96000 ] ||
    fail "--rate 48000 for 2 s gave $(soxi -s "$work/r.wav") frames at $(soxi -r "$work/r.wav") Hz"
"$GF1PLAY" "$file" --render "$work/r2.wav" --seconds 2 --rate 48000
cmp -s "$work/r.wav" "$work/r2.wav" || fail "two renders with --rate differ"
say "ok: ${#files[@]} files"

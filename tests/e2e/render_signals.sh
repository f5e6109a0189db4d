#!/usr/bin/env bash
# A render stopped by SIGINT or SIGTERM: the file is closed with a header that counts what was
# written (libsndfile reads that many frames), the program says so and exits 130 or 143. One
# meant to last a day (15 GB, RF64 if it got there) stopped early is a plain WAV that a strict
# reader (Python's wave, which refuses RF64) reads to its last frame.
source "$(dirname "$0")/lib.sh"
need python3
fixtures

for sig in INT TERM; do
    out="$work/$sig.wav"
    # The song looped for a day, or two hours: the signal comes long before the end. SIGTERM's
    # render goes through the rate conversion.
    extra=(--seconds 86400)
    [ "$sig" = TERM ] && extra=(--seconds 7200 --rate 8000)
    in_background "$GF1PLAY" "$work/steady.mod" --loop --volume 255 "${extra[@]}" --render "$out" 2>"$work/$sig.err" &
    pid=$!
    at_exit "kill_ours $pid"
    wait_for 30 test -s "$out" || fail "SIG$sig: the render never started writing"
    sleep 0.3
    kill -s "$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    want=$((128 + $(kill -l "$sig")))
    [ "$status" = "$want" ] || fail "SIG$sig: exit status $status, not $want"
    grep -q "stopped by SIG$sig" "$work/$sig.err" || fail "SIG$sig: nothing said: $(cat "$work/$sig.err")"
    read -r frames rate channels format < <("$SOUND_FRAMES" "$out") ||
        fail "SIG$sig: libsndfile reads other frames than the header counts"
    size=$(stat -c %s "$out")
    [ "$format" = wav ] && [ "$channels" = 2 ] && [ "$frames" -gt 0 ] ||
        fail "SIG$sig: read $frames frames, $channels channels, $format"
    # Nothing written is left outside the header's count: at most the header's own bytes.
    [ $((size - frames * 4)) -le 4096 ] ||
        fail "SIG$sig: $size bytes on disk for $frames frames"
    strict=$(python3 -c 'import sys, wave
w = wave.open(sys.argv[1]); n = w.getnframes(); print(n, len(w.readframes(n)) // 4)' "$out") ||
        fail "SIG$sig: a strict WAV reader refuses the file"
    [ "$strict" = "$frames $frames" ] || fail "SIG$sig: the strict reader read $strict of $frames frames"
    say "SIG$sig: status $status, $frames frames at $rate Hz readable, $(head -c 4 "$out") by a strict reader too"
done
say "ok"

#!/usr/bin/env bash
# A render stopped by SIGINT or SIGTERM: the file is closed with a header that counts what was
# written (libsndfile reads that many frames), the program says so and exits 130 or 143.
source "$(dirname "$0")/lib.sh"
fixtures

for sig in INT TERM; do
    out="$work/$sig.wav"
    # Two hours of the song looped: the signal comes long before the end. SIGTERM's render goes
    # through the rate conversion.
    extra=()
    [ "$sig" = TERM ] && extra=(--rate 8000)
    "$GF1PLAY" "$work/steady.mod" --loop --seconds 7200 --volume 255 "${extra[@]}" --render "$out" 2>"$work/$sig.err" &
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
    say "SIG$sig: status $status, $frames frames at $rate Hz readable"
done
say "ok"

#!/usr/bin/env bash
# Renders under faults: a disk that fills up (a file size limit stands for it) leaves a file
# whose header counts what it holds and no empty files for the modules after it; an interrupted
# FLAC render leaves a file libsndfile reads, or none and says so; no output is opened before
# the run can go ahead, nor over one of its modules; --render - refuses a terminal.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures
for name in second third; do cp "$work/short.mod" "$work/$name.mod"; done

mkdir "$work/full"
status=0
(ulimit -f 64 && exec "$GF1PLAY" "$work/short.mod" "$work/second.mod" "$work/third.mod" \
    --render "$work/full") 2>"$work/full.err" || status=$?
[ "$status" = 1 ] || fail "full disk: exit status $status"
"$SOUND_FRAMES" "$work/full/short.wav" >/dev/null || fail "full disk: the header does not match the file"
[ ! -e "$work/full/second.wav" ] && [ ! -e "$work/full/third.wav" ] ||
    fail "full disk: files left for the modules after it: $(ls "$work/full")"
grep -q '2 more files were not rendered' "$work/full.err" || fail "full disk: $(cat "$work/full.err")"
say "full disk: $(stat -c %s "$work/full/short.wav") bytes readable, the rest not begun"

# The options swapped: the trace file named is a module, the module named is none.
cp "$work/short.mod" "$work/keep.mod"
status=0
"$GF1PLAY" --trace-ports "$work/keep.mod" "$work/trace.txt" --volume 255 >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] && cmp -s "$work/keep.mod" "$work/short.mod" ||
    fail "--trace-ports over a module: status $status, module $(cmp "$work/keep.mod" "$work/short.mod" >/dev/null && echo kept || echo overwritten)"
status=0
"$GF1PLAY" "$work/keep.mod" --trace-ports "$work/keep.mod" --render "$work/k.wav" 2>"$work/over.err" || status=$?
[ "$status" = 2 ] && cmp -s "$work/keep.mod" "$work/short.mod" && [ ! -e "$work/k.wav" ] ||
    fail "--trace-ports naming a module of the run: status $status: $(cat "$work/over.err")"
say "outputs: never over a module, never before a song loads"

# At once (in the level pass), and later (in the render).
for delay in 0 0.3; do
    out="$work/stopped-$delay.flac"
    in_background "$GF1PLAY" "$work/steady.mod" --loop --seconds 3000 --render "$out" 2>"$work/flac.err" &
    pid=$!
    at_exit "kill_ours $pid"
    wait_for 10 catches "$pid" INT || fail "the render never took SIGINT"
    sleep "$delay"
    kill -INT "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" = 130 ] || fail "FLAC stopped after $delay s: exit status $status"
    if [ -e "$out" ]; then
        "$SOUND_FRAMES" "$out" >/dev/null && grep -q 'the file holds what was rendered' "$work/flac.err" ||
            fail "FLAC stopped after $delay s: $(stat -c %s "$out") bytes: $(cat "$work/flac.err")"
        say "FLAC stopped after $delay s: a readable file"
    else
        grep -q 'no file written' "$work/flac.err" || fail "FLAC stopped after $delay s: no file, $(cat "$work/flac.err")"
        say "FLAC stopped after $delay s: no file, and it said so"
    fi
done

pane_start tty "$GF1PLAY" "$work/short.mod" --render -
wait_for 10 pane_ended tty || fail "--render - to a terminal did not end"
[ "$(pane_exit tty)" = 2 ] && pane_screen tty | grep -q 'which is a terminal' || {
    pane_screen tty >&2
    fail "--render - to a terminal: exit status $(pane_exit tty)"
}
say "ok"

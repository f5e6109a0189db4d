#!/usr/bin/env bash
# A module that can be read only once (process substitution, a FIFO, standard input) plays as
# the file itself does, and the program never waits on a FIFO it has read. A module under
# another format's ending plays by its content.
source "$(dirname "$0")/lib.sh"
need cmp mkfifo timeout
fixtures
module=$work/short.mod

"$GF1PLAY" "$module" --render "$work/file.wav" 2>/dev/null || fail "the file itself does not render"

# render_from NAME PATH: renders PATH (fed by whatever the caller set up) and compares the WAV.
render_from() {
    local status=0
    timeout 20 "$GF1PLAY" "$2" --render "$work/$1.wav" >"$work/$1.out" 2>"$work/$1.err" ||
        status=$?
    [ "$status" = 0 ] || fail "$1: exit status $status: $(cat "$work/$1.out" "$work/$1.err")"
    cmp -s "$work/file.wav" "$work/$1.wav" || fail "$1: the render differs from the file's"
    say "$1: renders as the file does"
}

render_from substitution <(cat "$module")
render_from stdin /dev/stdin <"$module"

mkfifo "$work/fifo"
cat "$module" >"$work/fifo" &
writer=$!
render_from fifo "$work/fifo"
wait_for 5 sh -c "! kill -0 $writer" || fail "fifo: the writer is still blocked"

# Several modules through FIFOs in one run, each read once.
mkfifo "$work/fifo2"
cat "$module" >"$work/fifo" &
cat "$module" >"$work/fifo2" &
timeout 20 "$GF1PLAY" --info "$work/fifo" "$work/fifo2" >"$work/two.out" 2>"$work/two.err" ||
    fail "two FIFOs: $(cat "$work/two.err")"
[ "$(grep -c '^format: MOD$' "$work/two.out")" = 2 ] || fail "two FIFOs: $(cat "$work/two.out")"
wait

# One FIFO named twice is read once: the second time plays what the first read gave.
cat "$module" >"$work/fifo" &
timeout 20 "$GF1PLAY" --info "$work/fifo" "$work/fifo" >"$work/twice.out" 2>"$work/twice.err" ||
    fail "one FIFO twice: $(cat "$work/twice.err")"
[ "$(grep -c '^format: MOD$' "$work/twice.out")" = 2 ] || fail "one FIFO twice: $(cat "$work/twice.out")"
wait

# A FIFO whose writer sends nothing is an empty file, said at once.
: >"$work/fifo" &
status=0
timeout 20 "$GF1PLAY" --info "$work/fifo" >"$work/empty.out" 2>"$work/empty.err" || status=$?
[ "$status" = 1 ] || fail "empty FIFO: exit status $status"
grep -q ': an empty file$' "$work/empty.err" || fail "empty FIFO: $(cat "$work/empty.err")"
wait

# An endless stream is refused at a bound instead of filling the memory.
status=0
timeout 20 "$GF1PLAY" --info /dev/zero >"$work/zero.out" 2>"$work/zero.err" || status=$?
[ "$status" = 1 ] || fail "/dev/zero: exit status $status"
grep -q '^gf1play: /dev/zero: larger than 256 MB' "$work/zero.err" || fail "/dev/zero: $(cat "$work/zero.err")"

# The content decides over an ending of another format.
for ending in xm s3m dsm stk XM; do
    cp "$module" "$work/misnamed.$ending"
    render_from "misnamed.$ending" "$work/misnamed.$ending"
    "$GF1PLAY" --info "$work/misnamed.$ending" | grep -q '^format: MOD$' ||
        fail "misnamed.$ending: --info does not say MOD"
done
say "ok"

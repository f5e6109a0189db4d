#!/usr/bin/env bash
# The program in a real terminal: the hint, the status line, the volume and position keys at
# their bounds, Esc, and the terminal handed back as it was found.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

# steady.mod has three positions and rows of 620 ms, so the position moves only by the keys.
pane_start keys env SDL_AUDIODRIVER=dummy "$GF1PLAY" "$work/steady.mod"
wait_for 20 pane_has_status keys 'MVOL: 255 SP: 000/003' || {
    pane_screen keys >&2
    fail "no first status line"
}
screen=$(pane_screen keys)
[ "$(sed -n 1p <<<"$screen")" = "Use +/- to control master volume" ] &&
    [ -z "$(sed -n 2p <<<"$screen")" ] && [[ "$(sed -n 3p <<<"$screen")" == "MVOL: 255 SP: 000/003"* ]] ||
    {
        echo "$screen" >&2
        fail "the hint, a blank line and the status line should open the screen"
    }
[ "$(status_count keys)" -eq 1 ] || fail "the status line was printed again with nothing changed"

# expect_status_after N LINE...: the lines printed after the Nth status line are exactly these.
expect_status_after() {
    local n=$1 want
    shift
    want=$(printf '%s\n' "$@")
    wait_for 10 status_count_reaches keys $((n + $#)) || true
    sleep 0.2 # a wrong extra line would follow at once: passes take microseconds
    [ "$(status_after keys "$n")" = "$want" ] || {
        say "expected after line $n:"
        echo "$want" >&2
        say "got:"
        status_after keys "$n" >&2
        fail "unexpected status lines"
    }
}

# Left arrow at position 0 does nothing; then - five times from 255.
n=$(status_count keys)
pane_keys keys Left
pane_keys keys - - - - -
expect_status_after "$n" 'MVOL: 254 SP: 000/003' 'MVOL: 253 SP: 000/003' 'MVOL: 252 SP: 000/003' \
    'MVOL: 251 SP: 000/003' 'MVOL: 250 SP: 000/003'

# + from 250 climbs to 255 and stays there without reprinting.
n=$(status_count keys)
pane_keys keys + + + + + + + +
expect_status_after "$n" 'MVOL: 251 SP: 000/003' 'MVOL: 252 SP: 000/003' 'MVOL: 253 SP: 000/003' \
    'MVOL: 254 SP: 000/003' 'MVOL: 255 SP: 000/003'

# - all the way down and past 0 stays at 0: one + afterwards gives 1.
n=$(status_count keys)
pane_keys keys -N 270 -
wait_for 10 pane_has_status keys 'MVOL: 000 SP: 000/003' || fail "volume never reached 0"
sleep 0.2
pane_keys keys +
expect_status_after "$((n + 255))" 'MVOL: 001 SP: 000/003'
status_after keys "$n" | awk '{ if ($2 + 0 < 0 || $2 + 0 > 255) bad = 1 } END { exit bad }' ||
    fail "a volume outside 0..255 was shown"

# Right arrow steps to the song length, then the next row read wraps to 0. Both cursor-key
# encodings count, and the letters M and K act like the arrows.
n=$(status_count keys)
pane_keys keys Right
wait_for 10 pane_has_status keys 'MVOL: 001 SP: 001/003' || fail "right arrow did not step"
pane_keys keys -H 1b 4f 43 # ESC O C, the application-mode right arrow
wait_for 10 pane_has_status keys 'MVOL: 001 SP: 002/003' || fail "ESC O C did not step"
pane_keys keys M
expect_status_after "$n" 'MVOL: 001 SP: 001/003' 'MVOL: 001 SP: 002/003' 'MVOL: 001 SP: 003/003' \
    'MVOL: 001 SP: 000/003'
n=$(status_count keys)
pane_keys keys M
wait_for 10 status_count_reaches keys $((n + 1)) || true
pane_keys keys K
expect_status_after "$n" 'MVOL: 001 SP: 001/003' 'MVOL: 001 SP: 000/003'

# Esc ends the program within a second, with status 0 and the terminal as it was.
sent=$(now_ms)
pane_keys keys Escape
wait_for 10 pane_ended keys || fail "Esc did not end the program"
[ "$(pane_exit keys)" = 0 ] || {
    pane_screen keys >&2
    fail "exit status $(pane_exit keys) after Esc"
}
took=$(($(pane_exit_at keys) - sent))
say "Esc to exit: $took ms"
[ "$took" -lt 1000 ] || fail "Esc took $took ms to end the program"
expect_terminal_restored keys
pane_screen keys | grep -q '^MVOL: 001 SP: 000/003' || fail "the last status line should stay on screen"
say "ok"

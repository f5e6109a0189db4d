#!/usr/bin/env bash
# The status lines in a narrow window and one that is resized: cut to the width, drawn in place
# (never wrapped and repeated down the screen), drawn afresh at the new width.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

pane_start narrow env SDL_AUDIODRIVER=dummy "$GF1PLAY" "$work/steady.mod"
tmux -S "$work/tmux" resize-window -t narrow -x 24
# expect_fitted WIDTH: the status and the time shown once each, no line as wide as the window.
expect_fitted() {
    local width=$1 screen
    sleep 2.5 # ten redraws of the time
    screen=$(pane_screen narrow)
    [ "$(grep -c 'MVOL' <<<"$screen")" = 1 ] && [ "$(grep -c ' / 01:5' <<<"$screen")" = 1 ] || {
        echo "$screen" >&2
        fail "at $width columns the status lines repeat down the screen"
    }
    grep 'MVOL\| / 01:5' <<<"$screen" | awk -v w="$width" 'length($0) >= w { bad = 1 } END { exit bad }' ||
        fail "at $width columns a status line fills the width: $(grep 'MVOL\| / 01:5' <<<"$screen")"
}
wait_for 20 sh -c "tmux -S '$work/tmux' capture-pane -p -t narrow | grep -q MVOL" || fail "no status line"
expect_fitted 24
tmux -S "$work/tmux" resize-window -t narrow -x 15
expect_fitted 15
tmux -S "$work/tmux" resize-window -t narrow -x 100
sleep 1
pane_screen narrow | grep -qE '^MVOL: 255 SP: 000/003$' &&
    pane_screen narrow | grep -qE '^steady\.mod: gf1play fixture  00:[0-9][0-9] / 01:59$' || {
    pane_screen narrow >&2
    fail "back at 100 columns the lines were not drawn whole"
}
pane_keys narrow q
wait_for 10 pane_ended narrow || fail "q did not end the program"
expect_terminal_restored narrow
say "ok"

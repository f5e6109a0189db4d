#!/usr/bin/env bash
# In an interactive shell under tmux: Ctrl-Z hands the terminal back in the modes it had, fg
# takes raw mode again and playback goes on (a stop longer than the output's stall limit is
# not a lost output); Space stops the card's time, the line below the status shows it.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

tmux -S "$work/tmux" new-session -d -s job -x 120 -y 20 "env PS1='$ ' bash --norc --noprofile -i"
at_exit "tmux -S '$work/tmux' kill-server"
tmux -S "$work/tmux" pipe-pane -t job -o "cat >>'$work/job.log'"
screen() { pane_screen job; }
type_line() { pane_keys job "$1" Enter; }

type_line "stty -g >'$work/modes.before'"
type_line "SDL_AUDIODRIVER=dummy '$GF1PLAY' '$work/steady.mod'"
wait_for 20 pane_has_status job 'MVOL: 255 SP: 000/003' || {
    screen >&2
    fail "no status line"
}

# Space: the elapsed time stands still while paused, and goes on after.
elapsed() { screen | sed -n 's/^steady\.mod.*  \([0-9][0-9]:[0-9][0-9]\) \/ .*/\1/p' | tail -1; }
wait_for 10 sh -c "tmux -S '$work/tmux' capture-pane -p -t job | grep -q '^steady.mod.* 00:01 / '" ||
    fail "the line below the status shows no time: $(screen)"
pane_keys job Space
wait_for 5 sh -c "tmux -S '$work/tmux' capture-pane -p -t job | grep -q '(paused)'" ||
    fail "Space: no pause shown"
paused_at=$(elapsed)
sleep 2.5
[ "$(elapsed)" = "$paused_at" ] || fail "the card's time went on while paused ($paused_at, then $(elapsed))"
pane_keys job Space
sleep 2.5
[ "$(elapsed)" != "$paused_at" ] || fail "the card's time did not go on after the pause"
say "pause: the time stood at $paused_at, then went on"

# Ctrl-Z: the shell gets the terminal in its own modes.
pane_keys job C-z
wait_for 5 sh -c "tmux -S '$work/tmux' capture-pane -p -t job | grep -q 'Stopped'" ||
    fail "Ctrl-Z did not stop the program: $(screen)"
type_line "stty -g >'$work/modes.stopped'"
wait_for 5 test -s "$work/modes.stopped" || fail "the shell took no command after Ctrl-Z"
cmp -s "$work/modes.before" "$work/modes.stopped" || fail "stopped, the terminal kept the program's modes"
sleep 3 # longer than the output's stall limit
type_line fg
sleep 0.5
# A key acts at once again: raw mode is back, and the song still plays.
n=$(status_count job)
pane_keys job -
wait_for 5 pane_has_status job 'MVOL: 254 SP: 000/003' || fail "after fg the - key did nothing"
pane_keys job Escape
no_program() { [ -z "$(pane_child job)" ]; }
wait_for 10 no_program || fail "Esc after fg did not end the program"
type_line 'echo "EXIT:$?"'
wait_for 5 sh -c "tmux -S '$work/tmux' capture-pane -p -t job | grep -q '^EXIT:'" ||
    fail "no exit status shown"
screen | grep -q '^EXIT:0' || fail "exit status after fg: $(screen | grep EXIT)"
! grep -aq 'went away' "$work/job.log" || fail "the stop was taken for a lost sound output"
type_line "stty -g >'$work/modes.after'"
wait_for 5 test -s "$work/modes.after" || fail "no shell after the program"
cmp -s "$work/modes.before" "$work/modes.after" || fail "the terminal was left in other modes"
say "Ctrl-Z and fg: terminal handed back and taken again, playback went on ($n status lines)"
say "ok"

#!/usr/bin/env bash
# Started in the background of an interactive shell, the program plays on and leaves the
# terminal alone (no stop, no mode change, nothing written) until fg brings it to the front,
# where it shows its lines and takes keys.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

tmux -S "$work/tmux" new-session -d -s job -x 120 -y 20 "env PS1='$ ' bash --norc --noprofile -i"
at_exit "tmux -S '$work/tmux' kill-server"
tmux -S "$work/tmux" pipe-pane -t job -o "cat >>'$work/job.log'"
type_line() { pane_keys job "$1" Enter; }

type_line "stty -g >'$work/modes.before'"
type_line "SDL_AUDIODRIVER=dummy '$GF1PLAY' '$work/steady.mod' &"
sleep 2
type_line "jobs >'$work/jobs'; stty -g >'$work/modes.behind'"
wait_for 5 test -s "$work/modes.behind" || fail "the shell took no command beside the program"
grep -q Running "$work/jobs" || fail "in the background the program was stopped: $(cat "$work/jobs")"
cmp -s "$work/modes.before" "$work/modes.behind" || fail "in the background the terminal's modes changed"
! grep -aq 'MVOL\|Use +/-' "$work/job.log" || fail "in the background the program wrote to the terminal"
type_line fg
wait_for 10 pane_has_status job 'MVOL: 255 SP: 000/003' || fail "in front, no status line"
pane_keys job -
wait_for 5 pane_has_status job 'MVOL: 254 SP: 000/003' || fail "in front, the - key did nothing"
pane_keys job Escape
no_program() { [ -z "$(pane_child job)" ]; }
wait_for 10 no_program || fail "Esc did not end the program" # before the shell is typed to
type_line 'echo "EXIT:$?"'
wait_for 10 sh -c "tmux -S '$work/tmux' capture-pane -p -t job | grep -q '^EXIT:'" || fail "no exit status"
pane_screen job | grep -q '^EXIT:0' || fail "exit status $(pane_screen job | grep EXIT)"
type_line "stty -g >'$work/modes.after'"
wait_for 5 test -s "$work/modes.after" || fail "no shell after the program"
cmp -s "$work/modes.before" "$work/modes.after" || fail "the terminal was left in other modes"
say "ok"

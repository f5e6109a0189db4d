#!/usr/bin/env bash
# A stop signal during play ends the program through the same stop path as Esc, hands the
# terminal back in the modes it found it in, and then ends by the signal itself: a shell loop
# over files stops at the first Ctrl-C.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

# How each signal arrives: Ctrl-C through the terminal, the others from kill.
# Under SIGTERM standard output goes to a file: the hint goes there, the status line still to
# the terminal.
cases=(INT TERM HUP)
for sig in "${cases[@]}"; do
    if [ "$sig" = TERM ]; then
        pane_start "$sig" env SDL_AUDIODRIVER=dummy bash -c 'exec "$0" "$1" >"$2"' \
            "$GF1PLAY" "$work/steady.mod" "$work/TERM.stdout"
    else
        pane_start "$sig" env SDL_AUDIODRIVER=dummy "$GF1PLAY" "$work/steady.mod"
    fi
done
for sig in "${cases[@]}"; do
    wait_for 20 pane_has_status "$sig" 'MVOL: 255 SP: 000/003' || fail "$sig: no status line"
    sleep 0.3 # well inside the key loop, with the audio thread running
    if [ "$sig" = INT ]; then
        pane_keys "$sig" C-c
    else
        pid=$(pane_child "$sig")
        [ -n "$pid" ] || fail "$sig: no program process in the pane"
        kill -s "$sig" "$pid"
    fi
done
for sig in "${cases[@]}"; do
    expect_signal_end "$sig" "$sig" "SIG$sig"
done
[ "$(cat "$work/TERM.stdout")" = "$(printf 'Use +/- to control master volume\n\n')" ] || {
    cat -A "$work/TERM.stdout" >&2
    fail "standard output should hold the hint and nothing else"
}

# for f in ...; do gf1play "$f"; done: the shell sees its child die of SIGINT and stops too.
pane_start loop env SDL_AUDIODRIVER=dummy bash -c \
    'for i in 1 2 3; do "$0" "$1"; echo "after $i"; done; echo "loop ended"' \
    "$GF1PLAY" "$work/steady.mod"
wait_for 20 pane_has_status loop 'MVOL: 255 SP: 000/003' || fail "loop: no status line"
sleep 0.3
pane_keys loop C-c
expect_signal_end loop INT "Ctrl-C in a shell loop"
! grep -aqE 'after 1|loop ended' "$work/loop.log" || {
    pane_screen loop >&2
    fail "the shell loop went on after Ctrl-C"
}
say "ok"

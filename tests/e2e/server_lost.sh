#!/usr/bin/env bash
# The sound server dies mid-song: the program notices, says so, stops like Esc and hands the
# terminal back, within a few seconds, whichever of SDL's server drivers it plays through.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

for driver in pulseaudio pipewire; do
    server_start
    pane_start "$driver" env SDL_AUDIODRIVER=$driver PULSE_SERVER="$PULSE_SERVER" \
        PIPEWIRE_RUNTIME_DIR="$PIPEWIRE_RUNTIME_DIR" "$GF1PLAY" "$work/steady.mod"
    if ! wait_for 20 pane_has_status "$driver" 'MVOL: 255 SP: 000/003'; then
        if [ "$driver" = pipewire ] && pane_screen "$driver" | grep -qi 'not available'; then
            say "$driver: SDL has no such driver here, skipped"
            continue
        fi
        pane_screen "$driver" >&2
        fail "$driver: the player did not start playing"
    fi
    sleep 0.5
    killed=$(now_ms)
    server_stop
    wait_for 15 pane_ended "$driver" || {
        pane_screen "$driver" >&2
        fail "$driver: the program plays on after the server died"
    }
    took=$(($(pane_exit_at "$driver") - killed))
    say "$driver: ended $took ms after the server was stopped"
    [ "$(pane_exit "$driver")" = 1 ] || {
        pane_screen "$driver" >&2
        fail "$driver: exit status $(pane_exit "$driver"), not 1"
    }
    pane_screen "$driver" | grep -q 'sound output went away' ||
        fail "$driver: no message about the lost output"
    expect_no_sanitizer_report "$driver"
    expect_terminal_restored "$driver"
done
say "ok"

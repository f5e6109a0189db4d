#!/usr/bin/env bash
# The sound server stops answering (frozen, not gone) mid-song: SIGTERM, q and Ctrl-C still end
# the program within a few seconds, by the signal's status when one asked, the terminal handed
# back, whichever of SDL's server drivers it plays through.
source "$(dirname "$0")/lib.sh"
need tmux
fixtures

# freeze STOP|CONT: every process of the private server at once.
freeze() {
    local pid name
    while read -r pid name; do kill -s "$1" "$pid" 2>/dev/null || true; done <"$SOUND_SERVER_DIR/pids"
}

server_answers() { pactl info >/dev/null 2>&1; }

server_start
at_exit freeze CONT # so that the server's own stop can end it
for driver in pulseaudio pipewire; do
    for quit in TERM q C-c; do
        name="$driver-$quit"
        pane_start "$name" env SDL_AUDIODRIVER=$driver PULSE_SERVER="$PULSE_SERVER" \
            PIPEWIRE_RUNTIME_DIR="$PIPEWIRE_RUNTIME_DIR" "$GF1PLAY" "$work/steady.mod"
        if ! wait_for 20 pane_has_status "$name" 'MVOL: 255 SP: 000/003'; then
            if [ "$driver" = pipewire ] && pane_screen "$name" | grep -qi 'not available'; then
                say "$driver: SDL has no such driver here, skipped"
                continue 2
            fi
            pane_screen "$name" >&2
            fail "$name: the player did not start playing"
        fi
        sleep 0.5
        freeze STOP
        sleep 0.3 # the audio thread now waits on the server
        asked=$(now_ms)
        case $quit in
        TERM) kill -TERM "$(pane_child "$name")" ;;
        *) pane_keys "$name" "$quit" ;;
        esac
        wait_for 10 pane_ended "$name" || {
            freeze CONT
            pane_screen "$name" >&2
            fail "$name: the program hangs on the frozen server"
        }
        took=$(($(pane_exit_at "$name") - asked))
        freeze CONT
        # The next case needs a server that answers. Thawed, this one first works off the
        # abandoned client, and on a loaded machine it at times never answered again: what is
        # tested here is the player, so such a server is replaced.
        wait_for 5 server_answers || {
            say "$name: the thawed server does not answer; a new one for the next case"
            server_stop
            server_start
        }
        status=$(pane_exit "$name")
        case $quit in
        TERM) want=143 ;;
        C-c) want=130 ;;
        q) want="0 1" ;;
        esac
        [[ " $want " == *" $status "* ]] || {
            pane_screen "$name" >&2
            fail "$name: exit status $status, not $want"
        }
        say "$name: ended $took ms after it was asked, status $status"
        [ "$took" -lt 4000 ] || fail "$name: took $took ms to end"
        expect_terminal_restored "$name"
        expect_no_sanitizer_report "$name"
    done
done
say "ok"

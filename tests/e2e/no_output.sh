#!/usr/bin/env bash
# No sound output to play on: the program says why and how to render instead, and exits 1
# at once, with nothing left running; no line of the ALSA library's own reaches the terminal.
source "$(dirname "$0")/lib.sh"
fixtures

# Each a machine without sound: the server SDL would talk to is not there.
cases=(
    "SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:$work/no-such-server"
    "SDL_AUDIODRIVER=pipewire PIPEWIRE_RUNTIME_DIR=$work/no-such-folder PULSE_SERVER=unix:$work/no-such-server"
    "SDL_AUDIODRIVER=alsa ALSA_CARD=no-such-card PULSE_SERVER=unix:$work/no-such-server"
)
for env_line in "${cases[@]}"; do
    status=0
    # shellcheck disable=SC2086 # the case is a list of NAME=value words
    env $env_line timeout 20 setsid -w "$GF1PLAY" "$work/steady.mod" </dev/null \
        >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 1 ] || fail "$env_line: exit status $status"
    message=$(cat "$work/out" "$work/err")
    grep -qi 'no sound output' <<<"$message" && grep -q -- '--render' <<<"$message" || {
        echo "$message" >&2
        fail "$env_line: the message should name the missing output and the --render way out"
    }
    ! grep -q 'MVOL:' <<<"$message" || fail "$env_line: a status line without sound output"
    ! grep -q '^ALSA lib' "$work/err" || {
        cat "$work/err" >&2
        fail "$env_line: the ALSA library printed its own lines"
    }
    say "$env_line: $(grep -i 'no sound output' <<<"$message")"
done
say "ok"

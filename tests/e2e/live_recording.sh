#!/usr/bin/env bash
# Live play through a private sound server, recorded from the sink's monitor, holds the song:
# it sounds as long as the program played, at the level of a --render of the same seconds,
# with its spectrum peaking where the render's does. (Recordings are not sample-exact.)
source "$(dirname "$0")/lib.sh"
need sox soxi
corpus=${GF1PLAY_CORPUS:?GF1PLAY_CORPUS must name the corpus folder}
module=$corpus/madbomber-data--waterfal.mod # 4 channels, sounding from its first row
play_seconds=3
compare_seconds=2
server_start

"$GF1PLAY" "$module" --render "$work/render.wav" --seconds $((play_seconds + 2))
from_onset "$work/render.wav" "$work/render.cut.wav" $compare_seconds
render_db=$(rms_db "$work/render.cut.wav")
render_hz=$(peak_hz "$work/render.cut.wav")

mkfifo "$work/keys"
exec 3<>"$work/keys" # held open, so the player's input never ends before Esc

# The driver SDL picks by itself (the README's command: pulseaudio on Debian 12's SDL 2.26),
# then its PipeWire driver by name.
for driver in default pipewire; do
    rec="$work/$driver.rec.wav"
    parecord --latency-msec=20 --device="$SOUND_SINK.monitor" --file-format=wav "$rec" &
    recorder=$!
    at_exit "kill_ours $recorder"
    wait_for 10 sh -c 'pactl list short source-outputs | grep -q .' || fail "the recorder did not connect"

    envs=()
    [ "$driver" = default ] || envs=("SDL_AUDIODRIVER=$driver")
    env "${envs[@]}" setsid -w "$GF1PLAY" "$module" <"$work/keys" >"$work/$driver.out" 2>"$work/$driver.err" &
    player=$!
    at_exit "kill_ours $player"
    if ! wait_for 20 grep -q 'MVOL:' "$work/$driver.out"; then
        if [ "$driver" = pipewire ] && grep -qi 'not available' "$work/$driver.err"; then
            say "$driver: SDL has no such driver here, skipped"
            kill -INT "$recorder"
            wait "$recorder" || true
            continue
        fi
        cat "$work/$driver.err" >&2
        fail "$driver: the player did not start playing"
    fi
    started=$(now_ms)
    sleep $play_seconds
    printf '\033' >&3
    wait_for 10 sh -c "! kill -0 $player" || fail "$driver: Esc did not end the program"
    played_ms=$(($(now_ms) - started))
    status=0
    wait "$player" || status=$?
    [ "$status" = 0 ] || {
        cat "$work/$driver.err" >&2
        fail "$driver: exit status $status"
    }
    sleep 0.3 # the server's last fragments
    kill -INT "$recorder"
    wait "$recorder" || true

    sounded=$(sound_seconds "$rec")
    from_onset "$rec" "$work/$driver.cut.wav" $compare_seconds
    rec_db=$(rms_db "$work/$driver.cut.wav")
    rec_hz=$(peak_hz "$work/$driver.cut.wav")
    say "$driver: played ${played_ms} ms, sounded ${sounded} s; level ${rec_db} dB (render ${render_db});" \
        "peak ${rec_hz} Hz (render ${render_hz})"
    awk -v s="$sounded" -v p="$played_ms" 'BEGIN { exit !(s > p / 1000 - 0.6 && s < p / 1000 + 0.6) }' ||
        fail "$driver: the recording sounds for $sounded s of $played_ms ms played"
    awk -v a="$rec_db" -v b="$render_db" 'BEGIN { d = a - b; exit !(d < 3 && d > -3) }' ||
        fail "$driver: level $rec_db dB against the render's $render_db dB"
    awk -v a="$rec_hz" -v b="$render_hz" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= 11 || d <= b * 0.03) }' ||
        fail "$driver: spectrum peaks at $rec_hz Hz, the render's at $render_hz Hz"
done
say "ok"

#!/usr/bin/env bash
# A private PipeWire sound server with one null sink, for tests on machines without a card.
#   eval "$(tests/e2e/sound-server.sh start)"   ... play, record "$SOUND_SINK.monitor" ...
#   tests/e2e/sound-server.sh stop "$SOUND_SERVER_DIR"
# It needs no session, no systemd and no card; it stops exactly the processes it started.
set -euo pipefail

sink=gf1sink

say() { printf 'sound-server: %s\n' "$*" >&2; }

until_ok() { # until_ok SECONDS CMD...: retry CMD every 20 ms
    local tries=$(($1 * 50)); shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.02
    done
}

launch() { # launch NAME CMD...: in the background, with only this server's environment
    local name=$1; shift
    env -i PATH="$PATH" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" \
        XDG_CONFIG_HOME="$dir/home/.config" XDG_STATE_HOME="$dir/home/.state" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/run/bus" \
        "$@" </dev/null >"$dir/$name.log" 2>&1 &
    echo "$! $name" >>"$dir/pids"
}

# A process that has exited but not been reaped yet (its parent is init, which may take its
# time) counts as gone.
running() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

pactl_here() { PULSE_SERVER="unix:$dir/run/pulse/native" pactl "$@"; }

stop() {
    dir=$1
    [ -f "$dir/pids" ] || { say "no server in $dir"; return 1; }
    tac "$dir/pids" | while read -r pid name; do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "${name:0:15}" ] || continue
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 100); do running "$pid" || break; sleep 0.02; done
        running "$pid" && kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}

start() {
    dir=$(mktemp -d /tmp/gf1snd.XXXXXX) # short: socket paths are limited
    mkdir -p "$dir/run" "$dir/home"
    chmod 700 "$dir/run"
    : >"$dir/pids"
    trap 'stop "$dir" >/dev/null 2>&1 || true' ERR
    # WirePlumber leaves at once without a session bus: bring a private one.
    launch dbus-daemon dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/run/bus"
    until_ok 10 test -S "$dir/run/bus" || { say "dbus-daemon did not start"; exit 1; }
    launch pipewire pipewire
    until_ok 10 test -S "$dir/run/pipewire-0" || { say "pipewire did not start"; exit 1; }
    launch wireplumber wireplumber
    launch pipewire-pulse pipewire-pulse
    until_ok 10 pactl_here info || { say "pipewire-pulse did not answer"; exit 1; }
    # The server may refuse modules for a moment after it first answers.
    until_ok 10 sh -c "PULSE_SERVER='unix:$dir/run/pulse/native'; export PULSE_SERVER
        pactl list short sinks | grep -q '$sink' ||
        pactl load-module module-null-sink sink_name=$sink rate=44100 channels=2" ||
        { say "could not make the null sink"; exit 1; }
    until_ok 10 pactl_here set-default-sink $sink || { say "could not set the default sink"; exit 1; }
    until_ok 10 sh -c "PIPEWIRE_RUNTIME_DIR='$dir/run' wpctl inspect @DEFAULT_AUDIO_SINK@ | grep -q 'node.name = \"$sink\"'" ||
        { say "the session manager did not take $sink"; exit 1; }
    trap - ERR
    echo "export SOUND_SERVER_DIR='$dir'"
    echo "export SOUND_SINK='$sink'"
    echo "export PULSE_SERVER='unix:$dir/run/pulse/native'"
    echo "export PIPEWIRE_RUNTIME_DIR='$dir/run'"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:?stop needs the folder start printed}" ;;
*) say "usage: $0 start | stop DIR"; exit 2 ;;
esac

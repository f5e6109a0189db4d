# Shared by the end-to-end scripts (sourced): a work folder, bounded polling, a tmux pane that
# runs one command and reports how it ended, status lines taken from the pane's raw output.
# The scripts get GF1PLAY, MAKE_FIXTURE and GF1PLAY_CORPUS from ctest.
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SKIP=77

say() { printf '%s: %s\n' "$(basename "$0" .sh)" "$*" >&2; }
fail() {
    say "FAIL: $*"
    exit 1
}
need() { # need TOOL...: skip the test when one is missing
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || {
            say "skipped: $tool is not installed"
            exit $SKIP
        }
    done
}

: "${GF1PLAY:?GF1PLAY must name the gf1play binary}"
work=$(mktemp -d "${TMPDIR:-/tmp}/gf1e2e.XXXXXX")
cleanups=()
on_exit() {
    local status=$? i
    for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" >/dev/null 2>&1 || true; done
    if [ -n "${E2E_KEEP:-}" ] || { [ "$status" -ne 0 ] && [ "$status" -ne $SKIP ]; }; then
        say "work folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap on_exit EXIT
at_exit() { cleanups+=("$*"); }
# kill_ours PID: only while PID is still a child of this script (never a reused number).
kill_ours() { [ "$(awk '{ print $4 }' "/proc/$1/stat" 2>/dev/null)" = "$$" ] && kill -KILL "$1"; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# catches PID SIG: the process has a handler on SIG (from /proc/PID/status, SigCgt).
catches() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $((0x$mask >> ($(kill -l "$2") - 1) & 1)) = 1 ]
}
# in_background CMD... &: CMD with SIGINT at its default, as a job of an interactive shell has
# it (a script's & starts it with SIGINT ignored). It takes the job's process, so $! is CMD's.
in_background() { exec env --default-signal=INT "$@"; }

wait_for() { # wait_for SECONDS CMD...: poll CMD every 20 ms until it succeeds or time is up
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

fixtures() { # writes the code-built modules into $work
    "${MAKE_FIXTURE:?MAKE_FIXTURE must name the fixture writer}" "$work"
}

# --- a program in a real terminal --------------------------------------------------------
# pane_start NAME CMD...: runs CMD in its own tmux session of 100x20. The pane's raw output
# is kept in $work/NAME.log. Afterwards the pane prints "EXIT:status AT:ms" and "TTY:same" or
# "TTY:changed", comparing the terminal's modes before and after, then waits. (Its own shell
# traps SIGINT, so that it lives on to report a program that Ctrl-C ended by the signal.)
pane_start() {
    local name=$1
    shift
    local script="$work/$name.sh"
    {
        echo "trap : INT"
        echo "while [ ! -e '$work/$name.go' ]; do sleep 0.02; done"
        echo "before=\$(stty -g)"
        printf '%q ' "$@"
        echo
        echo "status=\$?"
        echo "echo \"EXIT:\$status AT:\$((\$(date +%s%N) / 1000000))\""
        echo "[ \"\$(stty -g)\" = \"\$before\" ] && echo TTY:same || { echo TTY:changed; stty -a; }"
        echo "exec sleep 600"
    } >"$script"
    : >"$work/$name.log"
    tmux -S "$work/tmux" new-session -d -s "$name" -x 100 -y 20 "bash '$script'"
    at_exit "tmux -S '$work/tmux' kill-server"
    # The log must hold the program's first byte, so the command waits for it.
    tmux -S "$work/tmux" pipe-pane -t "$name" -o "cat >>'$work/$name.log'"
    touch "$work/$name.go"
}
pane_keys() { tmux -S "$work/tmux" send-keys -t "$1" "${@:2}"; }
pane_screen() { tmux -S "$work/tmux" capture-pane -p -t "$1"; }
pane_pid() { tmux -S "$work/tmux" display-message -p -t "$1" '#{pane_pid}'; }
pane_child() { # the program's process id: the pane's shell has one child while it runs
    local shell
    shell=$(pane_pid "$1")
    awk '{ print $1 }' "/proc/$shell/task/$shell/children" 2>/dev/null
}
pane_ended() { grep -q '^EXIT:' "$work/$1.log" 2>/dev/null || pane_screen "$1" | grep -q '^EXIT:'; }
pane_exit() { pane_screen "$1" | sed -n 's/^EXIT:\([0-9]*\) .*/\1/p'; }
pane_exit_at() { pane_screen "$1" | sed -n 's/^EXIT:[0-9]* AT:\([0-9]*\)/\1/p'; }
# The status lines the program printed, one a line, in order.
pane_status() { tr '\r' '\n' <"$work/$1.log" | grep -o 'MVOL: [0-9-]* SP: [0-9-]*/[0-9-]*' || true; }
pane_has_status() { pane_status "$1" | grep -qx "$2"; }
# The status lines printed after the Nth one.
status_after() { pane_status "$1" | tail -n +"$(($2 + 1))"; }
status_count() { pane_status "$1" | wc -l; }
status_count_reaches() { [ "$(status_count "$1")" -ge "$2" ]; }

# expect_terminal_restored NAME: the pane's program has ended, and left the modes as it found them.
expect_terminal_restored() {
    wait_for 5 sh -c "tmux -S '$work/tmux' capture-pane -p -t '$1' | grep -q '^TTY:'" ||
        fail "$1: the pane never reported the terminal's modes"
    pane_screen "$1" | grep -q '^TTY:same' || {
        pane_screen "$1" >&2
        fail "$1: the terminal was left in other modes than it had before"
    }
}

expect_no_sanitizer_report() { # NAME: nothing in the pane's output from ASan, LSan or UBSan
    ! grep -aqE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/$1.log" ||
        fail "$1: a sanitizer reported a fault (see $work/$1.log)"
}

# expect_signal_end NAME SIG WHAT: the program in pane NAME ended by SIG (status 128+N), the
# terminal restored.
expect_signal_end() {
    local name=$1 sig=$2 what=$3 status
    wait_for 10 pane_ended "$name" || {
        pane_screen "$name" >&2
        fail "$what did not end the program"
    }
    status=$(pane_exit "$name")
    [ "$status" = $((128 + $(kill -l "$sig"))) ] || {
        pane_screen "$name" >&2
        fail "$what: exit status $status"
    }
    expect_terminal_restored "$name"
    expect_no_sanitizer_report "$name"
    say "$what: exit status $status, terminal restored"
}

# --- a private sound server ---------------------------------------------------------------
server_start() { # exports PULSE_SERVER, PIPEWIRE_RUNTIME_DIR, SOUND_SINK, SOUND_SERVER_DIR
    need pipewire pipewire-pulse wireplumber dbus-daemon pactl parecord sox
    local lines
    lines=$(bash "$E2E_DIR/sound-server.sh" start) || fail "the sound server did not start"
    eval "$lines"
    at_exit "bash '$E2E_DIR/sound-server.sh' stop '$SOUND_SERVER_DIR'"
}
server_stop() { bash "$E2E_DIR/sound-server.sh" stop "$SOUND_SERVER_DIR"; }

# --- sound measurement --------------------------------------------------------------------
# rms_db FILE: the RMS level of both channels mixed, in dBFS.
rms_db() {
    sox "$1" -n remix - stat 2>&1 | awk '/^RMS +amplitude/ { v = $3 } END {
        if (v <= 0) print -200; else printf "%.2f\n", 20 * log(v) / log(10) }'
}
# peak_hz FILE: the frequency of the strongest bin of the spectrum averaged over the file.
peak_hz() {
    sox "$1" -n remix - stat -freq 2>&1 | awk 'NF == 2 && $1 + 0 == $1 {
            p[$1] += $2; if ($1 + 0 == 0) windows++ }
        END { best = -1; for (f in p) if (p[f] > best) { best = p[f]; at = f } printf "%.0f\n", at }'
}
# from_onset IN OUT SECONDS: SECONDS of IN from its first sound (-50 dBFS) on.
from_onset() { sox "$1" "$2" silence 1 0.002 -50d trim 0 "$3"; }
# sound_seconds FILE: how long the file sounds, leading and trailing silence cut.
sound_seconds() {
    sox "$1" "$1.sounding.wav" silence 1 0.002 -50d reverse silence 1 0.002 -50d reverse
    soxi -D "$1.sounding.wav"
}

#!/usr/bin/env bash
# GF1PLAY.EXE in DOSBox on DOSBox's UltraSound, a card we did not write.
#   dos_play.sh play MODULE PORT IRQ DMA MIN_ONSETS MIN_ENVELOPE MIN_SPECTRUM [ems] [volume=N]
#               [longer=SHARE] [reduced [keys]]
#       plays 10 s of MODULE (a corpus file or fixture:NAME), records DOSBox's sound and compares
#       it with the hosted render of the same 10 s (compare_recording says how); with ems,
#       DOSBox's EMS manager is on and the program enters protected mode through its VCPI server;
#       with volume=N both play at master volume N (else DOS at the song's own, the render at the
#       level its level pass finds); with longer=SHARE the recording may run longer by that share
#       of its 10 s (else 0.02: the song sounds on until the card's reset after its memory is
#       given back); with reduced, the hosted render must say on standard error how it stored a
#       song over the card's memory, and the DOS program must say the same where DOS leaves
#       standard error, on the screen, which is read after the run; with keys (and reduced), h,
#       Space, n, [, ] and p are typed before the run: the help on the screen must list only the
#       keys the program acts on, and the others must leave the song playing
#   dos_play.sh memory     the memory on offer, and a 600 KB module plays
#   dos_play.sh error CASE one failure: its message and errorlevel 1
#   dos_play.sh restore    the vectors and 8259 masks are as before after a run that played,
#                          after runs that failed, after a processor fault and after a Ctrl-C,
#                          on IRQ 5 and 11, and through VCPI
# Outside CI a missing DOSBox or GF1PLAY.EXE skips the test (77); with CI=true it fails.
set -euo pipefail

say() { printf 'dos_play: %s\n' "$*" >&2; }
fail() {
    say "FAIL: $*"
    exit 1
}
missing() {
    if [ "${CI:-}" = true ]; then fail "$* (CI needs it: scripts/install-deps, cmake --preset dos)"; fi
    say "skipped: $*"
    exit 77
}
for tool in dosbox nasm pipewire parecord; do
    command -v "$tool" >/dev/null 2>&1 || missing "$tool is not installed"
done
[ -f "${GF1PLAY_EXE:-}" ] || missing "${GF1PLAY_EXE:-GF1PLAY.EXE} is not built (cmake --build --preset dos)"
[ -f "${PMPROBE_EXE:-}" ] || missing "${PMPROBE_EXE:-PMPROBE.EXE} is not built (cmake --build --preset dos)"

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/gf1dos.XXXXXX")
trap 'status=$?; if [ $status -ne 0 ] && [ $status -ne 77 ]; then say "work folder kept: $work"; else rm -rf "$work"; fi' EXIT
cp "$GF1PLAY_EXE" "$work/GF1PLAY.EXE"
cp "$PMPROBE_EXE" "$work/PMPROBE.EXE"
nasm -f bin -o "$work/WAIT.COM" "$here/wait.asm" || missing "nasm is not installed"

# run PORT IRQ DMA [SET-LINE] -- ARGS...: GF1PLAY ARGS in DOSBox; sets $level and $out.
# DOSBox's sound output through libpulse now and then aborts as it starts (an assertion in
# libpulse's main loop, "DOSBox did not end by itself" within a second): such a run goes again.
run() {
    if ! "$here/dosbox-run.sh" "$work" "$@"; then
        grep -q "Assertion .* failed at .*pulse" "$work/dosbox.log" 2>/dev/null ||
            fail "DOSBox did not end by itself"
        say "DOSBox's sound output aborted as it started; running it once more"
        "$here/dosbox-run.sh" "$work" "$@" || fail "DOSBox did not end by itself"
    fi
    [ -f "$work/LEVEL.TXT" ] || fail "no errorlevel written: the program hung or DOSBox crashed"
    level=$(tr -dc 0-9 <"$work/LEVEL.TXT")
    out=$(tr -d '\r' <"$work/OUT.TXT")
}

module_file() { # module_file MODULE: copies the module in under a DOS name, prints that name
    local module=$1 name
    case "$module" in
    fixture:*)
        "$MAKE_DOS_FIXTURES" "$work" || fail "make_dos_fixtures failed"
        name=${module#fixture:}
        ;;
    *)
        name=SONG.${module##*.}
        name=${name^^}
        local dir
        for dir in corpus s3m xm it; do
            if [ -f "$GF1PLAY_TEST_DATA/$dir/$module" ]; then
                cp "$GF1PLAY_TEST_DATA/$dir/$module" "$work/$name"
            fi
        done
        [ -f "$work/$name" ] || fail "no test module $module"
        ;;
    esac
    echo "$name"
}

case "$1" in
play)
    module=$2 port=$3 irq=$4 dma=$5 min_onsets=$6 min_envelope=$7 min_spectrum=$8
    volume=()
    reduced=false keys=false longer=()
    for word in "${@:9}"; do
        case "$word" in
        ems) export DOSBOX_EMS=true ;;
        volume=*) volume=(--volume "${word#volume=}") ;;
        reduced) reduced=true ;;
        keys) keys=true ;;
        longer=*) longer=("${word#longer=}") ;;
        *) fail "unknown play option $word" ;;
        esac
    done
    name=$(module_file "$module")
    "$GF1PLAY" "$work/$name" --render "$work/ref.wav" --seconds 10 --rate 44100 "${volume[@]}" \
        >/dev/null 2>"$work/ref.err" || fail "the hosted render of $module failed: $(cat "$work/ref.err")"
    # What the hosted program says of the song before it plays, beside its render's peak.
    note=$(sed -n "s|^gf1play: $work/$name: ||p" "$work/ref.err")
    command=(GF1PLAY "$name" --seconds 10 "${volume[@]}")
    if [ "$reduced" = true ]; then
        [ -n "$note" ] || fail "$module: the hosted render did not store it reduced: $(cat "$work/ref.err")"
        # COMMAND.COM redirects standard output alone, so standard error always reaches the
        # screen: the program runs unredirected and SCREEN.COM then writes down what it shows.
        nasm -f bin -o "$work/SCREEN.COM" "$here/screen.asm"
        nasm -f bin -o "$work/KEYS.COM" "$here/keys.asm"
        typed=REM
        [ "$keys" = true ] && typed="KEYS h n[ ]p"
        printf '%s\r\n' "@ECHO OFF" "CLS" "$typed" "${command[*]}" "IF ERRORLEVEL 1 GOTO FAILED" \
            "SCREEN > SCREEN.TXT" "GOTO END" ":FAILED" "SCREEN 1 > SCREEN.TXT" ":END" >"$work/PLAY.BAT"
        command=(CALL PLAY)
    fi
    # The null sink of a private sound server records on the system clock.
    eval "$("$here/../e2e/sound-server.sh" start)" || fail "no sound server to record from"
    trap 'status=$?; "$here/../e2e/sound-server.sh" stop "$SOUND_SERVER_DIR" >/dev/null 2>&1 || true
        if [ $status -ne 0 ] && [ $status -ne 77 ]; then say "work folder kept: $work"; else rm -rf "$work"; fi' EXIT
    # DOSBox keeps real time only while it gets a core: a run that fell short (behind real time,
    # "no real time", or below a minimum) is played once more before the test gives up.
    for attempt in 1 2; do
        run "$port" "$irq" "$dma" -- "${command[@]}"
        if [ "$reduced" = true ]; then
            [ -f "$work/SCREEN.TXT" ] || fail "$module: no screen written: $out"
            out=$(tr -d '\r' <"$work/SCREEN.TXT")
            # The screen wraps a long line at its edge.
            grep -qF "${note// /}" <<<"$(tr -d ' \n' <<<"$out")" ||
                fail "$module: the screen lacks the note '$note': $out"
            say "$module: on the screen, as the hosted program says it: $note"
            # n and p would end the song early, which the comparison's length check sees.
            if [ "$keys" = true ]; then
                grep -qx "keys: + - master volume, left right song position, q Esc quit, h ? these keys" \
                    <<<"$out" || fail "$module: the keys on the screen are not the DOS program's: $out"
            fi
        fi
        [ "$level" = 0 ] || fail "$module: errorlevel $level, output: $out"
        grep -q "Use +/- to control master volume" <<<"$out" || fail "$module: no volume hint: $out"
        # DOSBox's card pans and reads back its registers its own way, so the comparison is of
        # the song's structure (onsets, loudness curve, spectrum), not of samples or levels.
        if verdict=$("$COMPARE_RECORDING" "$work/ref.wav" "$work/sound.wav" 10 "$min_onsets" \
            "$min_envelope" "$min_spectrum" "${longer[@]}"); then
            printf '%s: %s\n' "$module" "$verdict"
            break
        fi
        printf '%s: %s\n' "$module" "$verdict"
        # On a busy host DOSBox also loses real time in bursts shorter than the drift check
        # sees, which lowers the loudness curve's correlation of that run alone.
        if [ "$attempt" = 1 ]; then
            say "DOSBox's card fell short of the reference; playing $module once more"
            continue
        fi
        fail "$module: DOSBox's card did not play what ours renders"
    done
    ;;
memory)
    name=$(module_file fixture:BIG600.MOD)
    run 240 5 3 -- GF1PLAY --memory
    say "memory: $out"
    # About 15 MB of XMS at DOSBox's memsize=16, and the conventional memory left beside it.
    grep -Eq '^conventional [0-9]{3} KB, XMS 1[45][0-9]{3} KB, free 1[45][0-9]{3} KB$' <<<"$out" ||
        fail "memory: $out"
    grep -q '^protected mode: own switch, XMS memory$' <<<"$out" || fail "memory: $out"
    DOSBOX_EMS=true run 240 5 3 -- GF1PLAY --memory
    say "memory with EMS: $out"
    grep -q '^protected mode: VCPI, XMS memory$' <<<"$out" || fail "memory with EMS: $out"
    run 240 5 3 -- GF1PLAY "$name" --seconds 3
    [ "$level" = 0 ] || fail "600 KB module: errorlevel $level, output: $out"
    python3 - "$work/sound.raw" <<'PY' || fail "600 KB module: no sound"
import array, sys
a = array.array('h'); a.frombytes(open(sys.argv[1], 'rb').read())
sys.exit(0 if a and max(abs(x) for x in a) > 1000 else 1)
PY
    ;;
error)
    case "$2" in
    noenv) cp "$GF1PLAY_CORPUS/bugsquish--corpses.mod" "$work/SONG.MOD"
        run 240 5 3 "SET ULTRASND=" -- GF1PLAY SONG.MOD; message="No sound card environment variable" ;;
    wrongport) cp "$GF1PLAY_CORPUS/bugsquish--corpses.mod" "$work/SONG.MOD"
        run 240 5 3 "SET ULTRASND=260,3,3,5,5" -- GF1PLAY SONG.MOD; message="No sound card found" ;;
    missing) run 240 5 3 -- GF1PLAY NOSUCH.MOD; message="File not found" ;;
    toolarge) name=$(module_file fixture:HUGE.MOD)
        run 240 5 3 -- GF1PLAY "$name"; message="Not enough on-board memory for DRAM base cards" ;;
    noxms) cp "$GF1PLAY_CORPUS/bugsquish--corpses.mod" "$work/SONG.MOD"
        DOSBOX_XMS=false run 240 5 3 -- GF1PLAY SONG.MOD
        message="gf1play needs an XMS driver (HIMEM.SYS), a VCPI server (EMM386) or a DPMI host." ;;
    *) fail "unknown error case $2" ;;
    esac
    [ "$level" = 1 ] || fail "$2: errorlevel $level, want 1; output: $out"
    [ "$out" = "$message" ] || fail "$2: output '$out', want '$message'"
    say "$2: '$out', errorlevel 1"
    ;;
restore)
    nasm -f bin -o "$work/PROBE.COM" "$here/probe.asm"
    nasm -f bin -o "$work/TICKS.COM" "$here/ticks.asm"
    cp "$GF1PLAY_CORPUS/bugsquish--corpses.mod" "$work/SONG.MOD"
    # The program's own switch on IRQ 5 and 11, then DOSBox's VCPI server on IRQ 11.
    for setting in "240 5 3" "220 11 1" "220 11 1 ems"; do
        ems=false
        if [ "${setting##* }" = ems ]; then ems=true setting=${setting% ems}; fi
        # Played, failed on a missing file and on a file of no known kind, a protection fault
        # with the card's timer running, then stopped by a Ctrl-C well before its 30 seconds.
        printf '%s\r\n' "@ECHO OFF" "PROBE > P1.TXT" "GF1PLAY SONG.MOD --seconds 2 > NUL" \
            "PROBE > P2.TXT" "GF1PLAY NOSUCH.MOD > NUL" "PROBE > P3.TXT" "GF1PLAY PROBE.COM > NUL" \
            "PROBE > P4.TXT" "PMPROBE fault SONG.MOD > FAULT.TXT" "PROBE > P5.TXT" \
            "TICKS > T1.TXT" "TICKS C > NUL" "GF1PLAY SONG.MOD --seconds 30 > BREAK.TXT" "TICKS > T2.TXT" \
            "PROBE > P6.TXT" >"$work/RUNS.BAT"
        rm -f "$work"/P?.TXT "$work"/T?.TXT "$work/FAULT.TXT" "$work/BREAK.TXT"
        # shellcheck disable=SC2086
        DOSBOX_EMS=$ems run $setting -- CALL RUNS
        mapfile -t lines < <(cat "$work"/P?.TXT | tr -d '\r')
        [ "${#lines[@]}" -eq 6 ] || fail "restore ($setting): probe output: $out"
        [ "${lines[0]: -1}" = T ] || fail "restore ($setting): the BIOS clock stood before the runs"
        for line in "${lines[@]:1}"; do
            [ "$line" = "${lines[0]}" ] || fail "restore ($setting): before '${lines[0]}', after '$line'"
        done
        grep -q "^gf1play: processor exception 0D " "$work/FAULT.TXT" ||
            fail "restore ($setting): no register dump after the fault: $(cat "$work/FAULT.TXT")"
        grep -q "^EAX=" "$work/FAULT.TXT" || fail "restore ($setting): no registers in the dump"
        grep -q "Use +/- to control master volume" "$work/BREAK.TXT" ||
            fail "restore ($setting): the run to stop with Ctrl-C did not play: $(cat "$work/BREAK.TXT")"
        ticks=$((0x$(tr -dc 0-9A-F <"$work/T2.TXT") - 0x$(tr -dc 0-9A-F <"$work/T1.TXT")))
        [ "$ticks" -lt 182 ] || fail "restore ($setting): Ctrl-C did not stop the song ($ticks ticks)"
        say "restore ($setting, EMS $ems): ${lines[0]} before and after each run, the fault and Ctrl-C ($ticks ticks)"
    done
    ;;
*) fail "unknown mode $1" ;;
esac

#!/usr/bin/env bash
# Runs one DOS command line in DOSBox without a display: FOLDER becomes C:, the command's standard
# output goes to C:\OUT.TXT and its errorlevel to C:\LEVEL.TXT. With PULSE_SERVER and SOUND_SINK
# set (tests/e2e/sound-server.sh) the sound DOSBox makes is recorded from the null sink's monitor
# into FOLDER/sound.wav: the sink runs on the system clock. Else it goes through SDL's disk driver
# into FOLDER/sound.raw (s16le stereo, 44.1 kHz), whose timeline follows a sleep and drifts by a
# few per cent.
# usage: dosbox-run.sh FOLDER PORT IRQ DMA [SET-LINE] -- COMMAND...
# SET-LINE is a DOS line run before the command (e.g. "SET ULTRASND=" to take the variable away).
# A WAIT.COM in FOLDER runs after the command, so the end of its sound reaches the file.
set -euo pipefail
folder=$1 port=$2 irq=$3 dma=$4
shift 4
pre=""
if [ "${1:-}" != "--" ]; then pre=$1; shift; fi
shift
command="$*"

conf=$folder/dosbox.conf
cat >"$conf" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=${DOSBOX_CORE:-dynamic}
cycles=max
[mixer]
nosound=false
rate=44100
blocksize=1024
prebuffer=20
[gus]
gus=true
gusrate=44100
gusbase=$port
gusirq=$irq
gusdma=$dma
ultradir=C:\\ULTRASND
[sblaster]
sbtype=none
[midi]
mpu401=none
mididevice=none
[speaker]
pcspeaker=false
tandy=off
disney=false
[dos]
xms=${DOSBOX_XMS:-true}
ems=${DOSBOX_EMS:-false}
umb=false
[autoexec]
mount c "$folder"
c:
$pre
$command > OUT.TXT
IF ERRORLEVEL 3 GOTO L3
IF ERRORLEVEL 2 GOTO L2
IF ERRORLEVEL 1 GOTO L1
ECHO 0 > LEVEL.TXT
GOTO END
:L3
ECHO 3 > LEVEL.TXT
GOTO END
:L2
ECHO 2 > LEVEL.TXT
GOTO END
:L1
ECHO 1 > LEVEL.TXT
:END
IF EXIST WAIT.COM WAIT
exit
CONF
rm -f "$folder/OUT.TXT" "$folder/LEVEL.TXT" "$folder/sound.raw" "$folder/sound.wav"
if [ -n "${PULSE_SERVER:-}" ] && [ -n "${SOUND_SINK:-}" ]; then
    parecord --latency-msec=20 --device="$SOUND_SINK.monitor" --file-format=wav \
        --rate=44100 --channels=2 --format=s16le "$folder/sound.wav" &
    recorder=$!
    status=0
    HOME=$folder SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=pulse timeout ${DOSBOX_TIMEOUT:-120} \
        dosbox -conf "$conf" -noconsole >"$folder/dosbox.log" 2>&1 </dev/null || status=$?
    kill -INT "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
    exit $status
fi
# One mixer block of delay: SDL's default keeps only part of the sound in the file.
HOME=$folder SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$folder/sound.raw \
    SDL_DISKAUDIODELAY=23 timeout ${DOSBOX_TIMEOUT:-120} dosbox -conf "$conf" -noconsole >"$folder/dosbox.log" 2>&1 </dev/null

#!/usr/bin/env bash
# Refuses a GF1PLAY.COM that real-mode emulators would run wrongly or that DOS cannot load, and
# prints its sizes. DOSBox drops the size prefixes that gas puts before LOCK (a locked add corrupts
# memory, a locked cmpxchg hangs), and a string instruction addressed through 16-bit SI/DI cannot
# reach the module data above the first 64 KB. The start-up runs before that memory is in use.
set -euo pipefail
elf=$1 com=$2
limit=65280 # a .COM is loaded at offset 100h of one segment, less the stack's last word

listing=$(objdump -d -M i8086 --no-show-raw-insn "$elf" |
    awk '/^Disassembly of section/ { skip = ($4 == ".startup:") } !skip')
bad=$(grep -E '\block\b' <<<"$listing" || true)
bad+=${bad:+$'\n'}$(grep -E '\b(rep[a-z]* )?(movs|stos|lods|cmps|scas|ins|outs)[bwl]?\b.*\((%si|%di)\)' <<<"$listing" || true)
if [ -n "$bad" ]; then
    echo "check-image: $elf holds instructions that do not run right in real mode:" >&2
    echo "$bad" >&2
    rm -f "$com"
    exit 1
fi

symbol() { printf '%d' "0x$(nm "$elf" | awk -v s="$1" '$3 == s { print $1 }')"; }
code=$(($(symbol __code_end) - 0x100))
data=$(($(symbol __data_end) - $(symbol __code_end)))
bss=$(($(symbol __bss_end) - $(symbol __bss_start)))
size=$(stat -c %s "$com")
echo "GF1PLAY.COM: $size bytes (code $code, data $data, bss $bss; stack $((0x10000 - 0x100 - size - bss)))"
if [ "$size" -gt "$limit" ]; then
    echo "check-image: $com is $size bytes, over the .COM limit of $limit" >&2
    rm -f "$com"
    exit 1
fi

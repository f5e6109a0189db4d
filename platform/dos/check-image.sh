#!/usr/bin/env bash
# Puts GF1PLAY.EXE together, the loader stub and then the flat image, and prints its sizes. It
# refuses an image holding a relocation other than the R_386_RELATIVE ones the image applies to
# itself, or an instruction DOSBox 0.74 cannot run (it emulates a 486: no CMOV, FCOMI, FCMOV,
# CMPXCHG8B, MMX or SSE). Debian's 32-bit libgcc and libsupc++ are built with CET, so each
# ENDBR32 (a #UD on a 486) becomes four NOPs; libsupc++'s multiple-inheritance casts use CMOV,
# which the program's classes never reach (single inheritance), so those are listed, not refused.
# usage: check-image.sh IMAGE.elf STUB.BIN OUT.EXE
set -euo pipefail
elf=$1 stub=$2 exe=$3
image=$exe.image
trap 'rm -f "$image"' EXIT
refuse() {
    echo "check-image: $elf: $1" >&2
    [ -n "${2:-}" ] && echo "$2" >&2
    rm -f "$exe"
    exit 1
}

relocations=$(readelf -rW "$elf" | awk '$3 ~ /^R_386_/ { print $3 }' | sort | uniq -c)
other=$(grep -v ' R_386_RELATIVE$' <<<"$relocations" || true)
[ -z "$other" ] || refuse "relocations the loader does not apply:" "$other"
entries=$(awk '{ print $1 }' <<<"$relocations")
entries=${entries:-0}

# Only .text: .header is the loader's record of sizes, whose bytes may read as any instruction.
listing=$(objdump -d -j .text --no-show-raw-insn "$elf" |
    awk '/^[0-9a-f]+ <.*>:$/ { fn = $2 } /^ *[0-9a-f]+:/ { print fn "\t" $0 }')
unrunnable='\b(cmov[a-z]*|fcmov[a-z]*|f(u)?comip?|cmpxchg8b|rdtsc|cpuid|emms)\b|%[xy]?mm[0-9]'
bad=$(grep -E "$unrunnable" <<<"$listing" || true)
tolerated=$(grep -E '^<_ZNK10__cxxabiv121__vmi_class_type_info' <<<"$bad" || true)
bad=$(grep -vE '^<_ZNK10__cxxabiv121__vmi_class_type_info' <<<"$bad" || true)
[ -z "$bad" ] || refuse "instructions a 486 (DOSBox 0.74) does not have:" "$bad"
[ -z "$tolerated" ] ||
    echo "check-image: CMOV left in libsupc++'s multiple-inheritance casts (unreached): $(wc -l <<<"$tolerated") instructions"

objcopy -O binary -j .header -j .text -j .rodata -j .init_array -j .data -j .rel.dyn "$elf" "$image"
# Linked at 0 and starting with .header at 0, so an address is its offset in the image.
patched=0
while read -r address; do
    printf '\x90\x90\x90\x90' | dd of="$image" bs=1 seek=$((0x$address)) conv=notrunc status=none
    patched=$((patched + 1))
done < <(grep -P '\tendbr32' <<<"$listing" | awk -F'\t' '{ sub(/^ */, "", $2); sub(/:.*/, "", $2); print $2 }' || true)

cat "$stub" "$image" >"$exe"
section() { size -A "$elf" | awk -v s="$1" '$1 == s { print $2 }'; }
symbol() { printf '%d' "0x$(nm "$elf" | awk -v s="$1" '$3 == s { print $1 }')"; }
echo "$(basename "$exe"): $(stat -c %s "$exe") bytes: loader $(stat -c %s "$stub"), image" \
    "$(stat -c %s "$image") (text $(section .text), rodata $(section .rodata), data" \
    "$(($(section .data) + $(section .init_array))), relocations $(section .rel.dyn) in $entries" \
    "entries; bss and stacks $(($(symbol __image_end) - $(symbol __bss_start)))); $patched endbr32 patched"

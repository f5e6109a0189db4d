#!/usr/bin/env bash
# The man page renders without a warning and holds its sections; every option that --help lists
# is in the man page and in the bash completion, so the three can't drift apart; the completion
# offers the files of every ending that chooses a format, as --help lists the endings from the
# format rows. PAGES is where the build wrote both. The help, the man page and the README give one
# ULTRASND example.
set -euo pipefail
gf1play=$1 pages=$2 readme=$3
page="$pages/gf1play.1"
completion="$pages/gf1play.bash"
command -v man >/dev/null || { echo "man is not installed"; exit 77; }

warnings=$(MANWIDTH=80 man -l --warnings=all "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man page warnings: $warnings"; exit 1; }
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" <<<"$text" || { echo "man page: no $section section"; exit 1; }
done
grep -q ULTRASND <<<"$text" || { echo "man page: ULTRASND missing"; exit 1; }
# One ULTRASND example in the help, the man page and the README: the line the program itself uses.
example=$("$gf1play" --help | grep -oE '"[0-9a-f]+(,[0-9]+){4}"' | tr -d '"')
[ -n "$example" ] || { echo "--help gives no ULTRASND example"; exit 1; }
grep -qF "$example" <<<"$text" || { echo "man page: not the ULTRASND example $example"; exit 1; }
grep -qF "\`$example\`" "$readme" || { echo "README: not the ULTRASND example $example"; exit 1; }

bash -n "$completion"
options=$("$gf1play" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
[ -n "$options" ] || { echo "no options in --help"; exit 1; }
for option in $options; do
    grep -qF -- "$option" <<<"$text" || { echo "man page: $option missing"; exit 1; }
    grep -qF -- "$option" "$completion" || { echo "completion: $option missing"; exit 1; }
done

# The completion offers the card's fixed values after their option.
result=$(bash -c 'source "$1"; COMP_WORDS=(gf1play --card-memory 5); COMP_CWORD=2; _gf1play; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$result" = 512 ] || { echo "completion after --card-memory 5: '$result'"; exit 1; }

# Module files by every ending, in any case, and folders; not other files.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/a.mod" "$dir/B.DSM" "$dir/c.s3m" "$dir/d.Xm" "$dir/e.stk" "$dir/f.It" "$dir/notes.txt" \
    "$dir/axm" "$dir/edit"
mkdir "$dir/sub"
result=$(bash -c 'source "$1"; COMP_WORDS=(gf1play "$2/"); COMP_CWORD=1; _gf1play; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$dir" | sort | tr '\n' ' ')
expected="$dir/B.DSM $dir/a.mod $dir/c.s3m $dir/d.Xm $dir/e.stk $dir/f.It $dir/sub "
[ "$result" = "$expected" ] || { echo "completion of module files: '$result', expected '$expected'"; exit 1; }
grep -q "MOD, DSM, S3M, XM and IT" <<<"$text" || { echo "man page: the formats are not named"; exit 1; }

# Every ending --help names (the format rows' own list) is offered, in lower and upper case.
endings=$("$gf1play" --help | tr -s ' \n' ' ' | sed -n 's/.*a name ending in \(.*\) chooses the format.*/\1/p' |
    sed 's/,//g; s/ or / /')
[ -n "$endings" ] || { echo "--help names no endings"; exit 1; }
rm -rf "${dir:?}"/*
for ending in $endings; do
    [ "${ending:0:1}" = . ] || ending=.$ending
    touch "$dir/lower$ending" "$dir/UPPER${ending^^}"
done
offered=$(bash -c 'source "$1"; COMP_WORDS=(gf1play "$2/"); COMP_CWORD=1; _gf1play; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$dir" | sort)
expected=$(cd "$dir" && printf "$dir/%s\n" * | sort)
[ "$offered" = "$expected" ] || { echo "completion offers '$offered', --help's endings give '$expected'"; exit 1; }
echo "man page and completion agree with --help"

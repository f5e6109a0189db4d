#!/usr/bin/env bash
# Installs the project into a scratch prefix, builds the example client against the installed
# package with find_package(gf1play), and runs it.
set -euo pipefail
build_dir=$1 source_dir=$2 sanitize=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/gf1play"
test -f "$work/prefix/include/gf1play/device/gus/GusDevice.h"
test -f "$work/prefix/share/man/man1/gf1play.1"
test -f "$work/prefix/share/bash-completion/completions/gf1play"

flags=""
[ -n "$sanitize" ] && flags="-fsanitize=$sanitize"
cmake -S "$source_dir/examples/sample_beside_song" -B "$work/example" \
    -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/example" -j 2 >/dev/null
"$work/example/sample_beside_song" "$source_dir/tests/data/corpus/bugsquish--corpses.mod" "$work/out.wav"
test -s "$work/out.wav"
echo "install test: the example built against the installed package and ran"

#!/usr/bin/env bash
# Installs the project into a scratch prefix and checks what a client gets: the public headers
# only, each compiling on its own, a package that names none of the program's own dependencies,
# and the example client built and run against it with those dependencies out of reach.
set -euo pipefail
build_dir=$1 source_dir=$2 sanitize=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
include=$prefix/include/gf1play

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/gf1play"
for header in song/Song.h song/ModSong.h song/DsmSong.h device/SoundDevice.h \
    device/gus/GusDevice.h platform/Platform.h platform/hosted/HostedPlatform.h emu/Machine.h; do
    test -f "$include/$header" || { echo "install test: $header is not installed"; exit 1; }
done
for private in audio player song/FileReader.h song/ItSampleCompression.h platform/TerminalConsole.h \
    platform/TracingPortIo.h sequencer/Player.h sequencer/Channel.h sequencer/it sequencer/xm; do
    if [ -e "$include/$private" ]; then
        echo "install test: $private is installed, but it is not public"
        exit 1
    fi
done
test -f "$prefix/share/man/man1/gf1play.1"
test -f "$prefix/share/bash-completion/completions/gf1play"

# Every installed header compiles by itself, from the installed tree alone.
cxx=${CXX:-c++}
(cd "$include" && find . -name '*.h' | sort) | while read -r header; do
    echo "#include \"${header#./}\"" >"$work/one.cpp"
    "$cxx" -std=c++20 -fsyntax-only -I"$include" "$work/one.cpp" || {
        echo "install test: $header does not compile on its own"
        exit 1
    }
done

if grep -rqiE 'sndfile|sdl2|soxr|cli11' "$prefix/lib"/cmake/gf1play "$include"; then
    grep -rniE 'sndfile|sdl2|soxr|cli11' "$prefix/lib"/cmake/gf1play "$include"
    echo "install test: the package names a dependency of the program"
    exit 1
fi

# The client configures and links with the program's dependencies unavailable to it.
flags=""
[ -n "$sanitize" ] && flags="-fsanitize=$sanitize"
cmake -S "$source_dir/examples/sample_beside_song" -B "$work/example" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON >/dev/null
cmake --build "$work/example" -j 2 >/dev/null
if grep -rqiE 'sndfile|SDL2|soxr' "$work/example/CMakeFiles/sample_beside_song.dir/link.txt"; then
    echo "install test: the client links a dependency of the program"
    exit 1
fi
"$work/example/sample_beside_song" "$source_dir/tests/data/corpus/bugsquish--corpses.mod" "$work/out.wav"
test "$(head -c 4 "$work/out.wav")" = RIFF
test "$(stat -c %s "$work/out.wav")" -gt 100000
echo "install test: public headers only, no private dependency, the example built and ran"

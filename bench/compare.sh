#!/usr/bin/env bash
# Builds bench/compare, the program and the peers' render programs in a Release build (-O2, no
# -march=native) and runs it on the test corpus, or on the files and options given:
# bench/compare.sh --repeat 9 some.mod
# Installs nothing: the other players' -dev packages must be there already.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! pkg-config --exists libxmp libopenmpt libmikmod; then
    echo "compare.sh: the players to compare with are missing; install them with" >&2
    echo "    scripts/install-deps --bench" >&2
    echo "or: sudo apt-get install libxmp-dev libopenmpt-dev libmikmod-dev" >&2
    exit 1
fi

build=${GF1PLAY_COMPARE_BUILD:-build/compare}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DGF1PLAY_COMPARE=ON -DGF1PLAY_TESTS=OFF >/dev/null
cmake --build "$build" --target compare -j "${JOBS:-4}" >/dev/null

if [ $# -eq 0 ]; then set -- tests/data/corpus tests/data/s3m tests/data/xm tests/data/it; fi
exec "$build/bench/compare" "$@"

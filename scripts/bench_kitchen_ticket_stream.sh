#!/usr/bin/env bash
# The kitchen ticket stream benchmark (tests/printing_lease/bench_kitchen_ticket_stream.cpp)
# side by side: built once in this tree and once in a base commit's tree (main by default) with
# this tree's benchmark source dropped in, then run in turns so that both see the same machine.
#
#   scripts/bench_kitchen_ticket_stream.sh [BASE] [ROUNDS] [ORDERS] [INTERVAL_MS] [FAIL_EVERY]
#   scripts/bench_kitchen_ticket_stream.sh main 2 60 1100 5
#
# The base is configured and built in a temporary folder that is removed at the end; ccache
# makes that build mostly cache hits. JOBS sets the build's parallelism (3 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-main}
rounds=${2:-2}
shift $(($# < 2 ? $# : 2))
jobs=${JOBS:-3}
bench=tests/printing_lease/bench_kitchen_ticket_stream.cpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/base"
git archive "$base" | tar -x -C "$work/base"
cp "$bench" "$work/base/$bench"

build() { # source root, build folder
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
    cmake --build "$2" -j "$jobs" --target bench_kitchen_ticket_stream > /dev/null
}
build "$work/base" "$work/base-build"
build . build

export QT_QPA_PLATFORM=offscreen
for round in $(seq "$rounds"); do
    echo "== round $round: $base"
    "$work/base-build/tests/bench_kitchen_ticket_stream" "$@" || true
    echo "== round $round: this tree"
    build/tests/bench_kitchen_ticket_stream "$@" || true
done

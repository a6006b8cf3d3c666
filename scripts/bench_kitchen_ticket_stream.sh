#!/usr/bin/env bash
# The kitchen ticket stream benchmark (tests/printing_lease/bench_kitchen_ticket_stream.cpp)
# side by side: built in this tree and in a base commit's tree (main by default) with this
# tree's benchmark source dropped in, then run in turns so that both see the same machine.
#
#   scripts/bench_kitchen_ticket_stream.sh [BASE] [ROUNDS] [ORDERS] [INTERVAL_MS] [FAIL_EVERY]
#   scripts/bench_kitchen_ticket_stream.sh main 2 60 600 5
#
# The base tree and its build are kept in build-bench-base/ (BENCH_BASE_DIR) and reused while
# the base commit stays the same: the first build of the whole library there takes a while.
# JOBS sets the builds' parallelism (3 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-main}
rounds=${2:-2}
shift $(($# < 2 ? $# : 2))
jobs=${JOBS:-3}
bench=tests/printing_lease/bench_kitchen_ticket_stream.cpp
base_dir=${BENCH_BASE_DIR:-build-bench-base}

commit=$(git rev-parse "$base^{commit}")
if [ "$(cat "$base_dir/commit" 2>/dev/null)" != "$commit" ]; then
    rm -rf "$base_dir"
    mkdir -p "$base_dir/src"
    git archive "$commit" | tar -x -C "$base_dir/src"
    echo "$commit" > "$base_dir/commit"
fi
cp "$bench" "$base_dir/src/$bench"

build() { # source root, build folder
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
    cmake --build "$2" -j "$jobs" --target bench_kitchen_ticket_stream > /dev/null
}
build "$base_dir/src" "$base_dir/build"
build . build

export QT_QPA_PLATFORM=offscreen
for round in $(seq "$rounds"); do
    echo "== round $round: $base"
    "$base_dir/build/tests/bench_kitchen_ticket_stream" "$@" || true
    echo "== round $round: this tree"
    build/tests/bench_kitchen_ticket_stream "$@" || true
done

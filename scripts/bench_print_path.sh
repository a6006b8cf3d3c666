#!/usr/bin/env bash
# The print path's benchmark (tests/printing/bench_escpos_encode.cpp) side by side: built once
# against this tree's printing code and once against a base commit's (main by default), run in
# turns so that both see the same machine, and, when esc-pos-encoder is installed, the same
# receipt through it under node (tests/printing/bench_esc_pos_encoder.mjs).
#
#   scripts/bench_print_path.sh [BASE] [ROUNDS]
#   ESC_POS_ENCODER_DIR=/tmp/esc-pos-encoder scripts/bench_print_path.sh main 3
#
# The programs are built with g++ -O2 from the printing sources alone (what the fuzz target
# builds too), in a temporary folder that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

base=${1:-main}
rounds=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

flags=(-std=c++20 -O2 -DNDEBUG -fPIC -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro)
read -r -a qt_flags <<< "$(pkg-config --cflags Qt6Core)"
read -r -a qt_libs <<< "$(pkg-config --libs Qt6Core)"

build() { # source root, program
    local root=$1
    g++ "${flags[@]}" "${qt_flags[@]}" -I"$root/src" tests/printing/bench_escpos_encode.cpp \
        "$root/src/core/json_readers.cpp" "$root/src/shared/printing/printer_text_chars.cpp" \
        "$root"/src/shared/printing/document/*.cpp "$root"/src/shared/printing/escpos/*.cpp \
        "${qt_libs[@]}" -o "$2"
}

mkdir "$work/base"
git archive "$base" src | tar -x -C "$work/base"
build "$work/base" "$work/bench-base" &
build . "$work/bench-this" &
wait

"$work/bench-this" --payload > "$work/payload.json"
node_bench=()
if [ -n "${ESC_POS_ENCODER_DIR:-}" ]; then
    node_bench=(node tests/printing/bench_esc_pos_encoder.mjs "$work/payload.json")
else
    echo "ESC_POS_ENCODER_DIR is not set: esc-pos-encoder is left out" >&2
fi

for round in $(seq "$rounds"); do
    echo "== round $round: $base"
    "$work/bench-base"
    echo "== round $round: this tree"
    "$work/bench-this"
    if [ ${#node_bench[@]} -gt 0 ]; then
        echo "== round $round: esc-pos-encoder"
        ESC_POS_ENCODER_DIR=$ESC_POS_ENCODER_DIR "${node_bench[@]}"
    fi
done

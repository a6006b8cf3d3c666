#!/usr/bin/env bash
# Makes assets/realtime/*.mp3 again: builds the synthesiser, writes WAV files to a temporary
# folder and encodes them with Debian's lame (package "lame").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$work/make_alert_sounds" "$here/make_alert_sounds.cpp"
"$work/make_alert_sounds" "$work"
for wav in "$work"/*.wav; do
    name="$(basename "$wav" .wav)"
    lame --quiet --noreplaygain -t -m m -b 64 "$wav" "$here/../$name.mp3"
done

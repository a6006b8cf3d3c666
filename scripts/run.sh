#!/usr/bin/env bash
# Starts the terminal. A build configured with a service address talks to that service alone;
# a build with the built-in placeholder address has no service to talk to, so the demo
# restaurant is started on 127.0.0.1 and the terminal runs against it instead.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

[ -f "$BUILD_DIR/build.ninja" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake -S . -B "$BUILD_DIR" >/dev/null

if [ "$(cat "$BUILD_DIR/service-address")" = placeholder ]; then
    echo "No service address is configured: starting the demo restaurant on 127.0.0.1 and the terminal against it."
    exec env JOBS="$JOBS" scripts/demo.sh
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target quorvale-pos
exec "$BUILD_DIR/src/quorvale-pos"

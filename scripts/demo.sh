#!/usr/bin/env bash
# The terminal end to end on this machine: a build whose API endpoint is the demo restaurant on
# 127.0.0.1, the demo restaurant with its printer, and the terminal itself. The demo's requests
# and printed tickets show in this terminal window; closing the POS window ends the demo. The
# demo keeps its day (and the terminal its settings and queue) inside the build folder, so the
# next run continues it; deleting build-demo/demo-home starts afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${DEMO_BUILD_DIR:-build-demo}
PORT=${DEMO_PORT:-18080}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DPOS_DEFAULT_API_BASE_URL=http://127.0.0.1:$PORT" \
    "-DPOS_DISCOVERY_LOOPBACK_SUBNET=127.77.0.0/24"
cmake --build "$BUILD_DIR" -j "$JOBS" --target quorvale-pos quorvale-demo-cloud

# Apart from the settings and queue of a terminal installed on this machine.
demo_home="$PWD/$BUILD_DIR/demo-home"
mkdir -p "$demo_home/config" "$demo_home/data"

XDG_DATA_HOME="$demo_home/data" "$BUILD_DIR/tests/quorvale-demo-cloud" "$PORT" &
cloud=$!
trap 'kill "$cloud" 2>/dev/null || true' EXIT

# Wait until the demo answers (or has given up, for example on a taken port).
for _ in $(seq 100); do
    kill -0 "$cloud" 2>/dev/null || { echo "the demo restaurant did not start" >&2; exit 1; }
    (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
    sleep 0.1
done

XDG_CONFIG_HOME="$demo_home/config" XDG_DATA_HOME="$demo_home/data" "$BUILD_DIR/src/quorvale-pos"

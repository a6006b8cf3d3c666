#!/usr/bin/env bash
# Starts the terminal. A build folder configured with a service address talks to that service
# alone (cmake -S . -B build -DPOS_DEFAULT_API_BASE_URL=...). Without one there is no service to
# talk to: the demo restaurant is started on 127.0.0.1 and the terminal runs against it, from a
# build folder of its own (scripts/demo.sh), and nothing else is configured or built.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

# Written by every configure of the folder: the address, or "placeholder" for none.
address=""
if [ -f "$BUILD_DIR/service-address" ]; then
    address=$(cat "$BUILD_DIR/service-address")
fi
if [ -z "$address" ] || [ "$address" = placeholder ]; then
    echo "No service address is configured: starting the demo restaurant on 127.0.0.1 and the terminal against it."
    exec env JOBS="$JOBS" scripts/demo.sh
fi
echo "Starting the terminal against $address"
cmake --build "$BUILD_DIR" -j "$JOBS" --target quorvale-pos
exec "$BUILD_DIR/src/quorvale-pos"

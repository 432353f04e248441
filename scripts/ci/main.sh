#!/usr/bin/env bash
# The release build with the instrument, its tests and benchmarks.
set -euo pipefail
build="$PARTIVA_ROOT/build/release"
cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$PARTIVA_JOBS"

# The editor tests share one virtual display (the standalone checks make their own).
source "$PARTIVA_ROOT/scripts/virtual-display.sh"
trap stopVirtualDisplay EXIT
startVirtualDisplay
ctest --test-dir "$build" --output-on-failure -j "$PARTIVA_JOBS"
echo "screenshots: $build/screenshots"

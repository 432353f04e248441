#!/usr/bin/env bash
# The release build with the instrument, its tests and benchmarks.
set -euo pipefail
build="$PARTIVA_ROOT/build/release"
cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$PARTIVA_JOBS"
ctest --test-dir "$build" --output-on-failure -j "$PARTIVA_JOBS"
echo "screenshots: $build/screenshots"

#!/usr/bin/env bash
# The release build with the instrument, its tests and benchmarks.
#   main.sh [build|check]: only the build, or only the tests of a build made before; both by default.
set -euo pipefail
step="${1:-all}"
build="$PARTIVA_ROOT/build/release"
if [ "$step" != check ]; then
    cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" -j "$PARTIVA_JOBS"
fi
if [ "$step" != build ]; then
    ctest --test-dir "$build" --output-on-failure -j "$PARTIVA_JOBS"
    echo "screenshots: $build/screenshots"
fi

#!/usr/bin/env bash
# The plain libraries' tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
build="$PARTIVA_ROOT/build/asan"
cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPARTIVA_WITH_JUCE=OFF -DPARTIVA_BUILD_BENCHMARKS=OFF -DPARTIVA_SANITIZE=address,undefined
cmake --build "$build" -j "$PARTIVA_JOBS"
ctest --test-dir "$build" --output-on-failure -j "$PARTIVA_JOBS"

#!/usr/bin/env bash
# The audio thread against the message thread under ThreadSanitizer: the program exchange and the
# patch state, and the editor opened and closed while notes play. Any report fails.
set -euo pipefail
build="$PARTIVA_ROOT/build/tsan"
# -O1 with line tables is what ThreadSanitizer's reports need, and compiles far faster than -O2 -g.
CC=clang CXX=clang++ cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_COMPILER_LAUNCHER=$PARTIVA_ROOT/scripts/ci/share-unchecked-units.sh" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DPARTIVA_SANITIZE=thread -DPARTIVA_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$PARTIVA_JOBS" --target partiva_concurrency_tests partiva_editor_lifetime_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build/tests/processor/partiva_concurrency_tests"
"$PARTIVA_ROOT/tests/editor/with-display.sh" "$build/tests/editor/partiva_editor_lifetime_tests"

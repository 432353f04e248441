#!/usr/bin/env bash
# Fuzzes the script compiler for about a minute under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
build="$PARTIVA_ROOT/build/fuzz"
CC=clang CXX=clang++ cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPARTIVA_WITH_JUCE=OFF -DPARTIVA_BUILD_TESTS=OFF -DPARTIVA_BUILD_BENCHMARKS=OFF \
    -DPARTIVA_BUILD_FUZZERS=ON -DPARTIVA_SANITIZE=address,undefined
cmake --build "$build" -j "$PARTIVA_JOBS"

# The fuzzer adds what it finds to its corpus: give it a copy, so the repository stays as it is.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R "$PARTIVA_ROOT/fuzz/corpus/compile" "$work/corpus"

# Crashing inputs are kept in the build folder for a look afterwards.
artifacts="$build/artifacts/compile"
mkdir -p "$artifacts"

"$build/fuzz/partiva_CompileScriptFuzzer" -max_total_time=60 -max_len=17000 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work/corpus"

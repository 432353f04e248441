#!/usr/bin/env bash
# Fuzzes the patch-state readers (host state, preset files, script files) for about a minute
# under AddressSanitizer and UndefinedBehaviorSanitizer. Any finding fails.
set -euo pipefail
build="${PARTIVA_STATE_FUZZ_BUILD:-$PARTIVA_ROOT/build/state-fuzz}"
CC=clang CXX=clang++ cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPARTIVA_BUILD_TESTS=OFF -DPARTIVA_BUILD_BENCHMARKS=OFF \
    -DPARTIVA_BUILD_FUZZERS=ON -DPARTIVA_SANITIZE=address,undefined
cmake --build "$build" -j "$PARTIVA_JOBS" --target partiva_StateFuzzer
fuzzer="$build/fuzz/state/partiva_StateFuzzer"

# Seeds are made from real patches at run time; the fuzzer grows its own copy of the corpus.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
PARTIVA_STATE_FUZZ_SEEDS="$work/corpus" "$fuzzer"

if [ -d "$PARTIVA_ROOT/fuzz/corpus/state" ]; then
    cp -R "$PARTIVA_ROOT/fuzz/corpus/state/." "$work/corpus/"
fi

# Crashing inputs are kept in the build folder for a look afterwards.
artifacts="$build/artifacts/state"
mkdir -p "$artifacts"

"$fuzzer" -max_total_time=60 -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -dict="$PARTIVA_ROOT/fuzz/state/state.dict" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work/corpus"

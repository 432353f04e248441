#!/usr/bin/env bash
# One clang build under AddressSanitizer and UndefinedBehaviorSanitizer: the script, engine,
# processor and editor tests (the editor opened and closed while notes play among them), then
# about a minute of fuzzing for each of the script compiler and the patch-state readers (host
# state, preset files, script files). Any failure or fuzzer finding fails.
set -euo pipefail
build="$PARTIVA_ROOT/build/asan"
# -O1 with line tables is what the sanitizers' reports need, and compiles far faster than -O2 -g.
CC=clang CXX=clang++ cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_COMPILER_LAUNCHER=$PARTIVA_ROOT/scripts/ci/share-unchecked-units.sh" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DPARTIVA_BUILD_BENCHMARKS=OFF -DPARTIVA_BUILD_FUZZERS=ON -DPARTIVA_SANITIZE=address,undefined
cmake --build "$build" -j "$PARTIVA_JOBS" --target \
    partiva_script_tests partiva_engine_tests partiva_processor_tests partiva_editor_tests \
    partiva_editor_lifetime_tests \
    partiva_CompileScriptFuzzer partiva_StateFuzzer
ctest --test-dir "$build" --output-on-failure -j "$PARTIVA_JOBS" -L '^(script|engine|processor|editor)$'

# Each fuzzer grows a copy of its corpus, so the repository stays as it is; crashing inputs are
# kept in the build folder for a look afterwards.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fuzz() {
    local name="$1" fuzzer="$2" corpus="$3"
    shift 3
    local artifacts="$build/artifacts/$name"
    mkdir -p "$artifacts"
    "$fuzzer" -max_total_time=60 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$@" "$corpus"
}

# The two fuzzers run side by side, each on a core of its own for its minute; their reports
# follow one another afterwards.
cp -R "$PARTIVA_ROOT/fuzz/corpus/compile" "$work/compile"
fuzz compile "$build/fuzz/partiva_CompileScriptFuzzer" "$work/compile" -max_len=17000 \
    > "$work/compile.log" 2>&1 &
compilePid=$!

# The state fuzzer's seeds are made from real patches at run time, beside the stored ones. Its
# inputs may be long from the start: a patch is some 24 KB, and its repeating roads stand for
# states of up to about a megabyte.
stateFuzzer="$build/fuzz/state/partiva_StateFuzzer"
(
    PARTIVA_STATE_FUZZ_SEEDS="$work/state" "$stateFuzzer"
    cp -R "$PARTIVA_ROOT/fuzz/corpus/state/." "$work/state/"
    fuzz state "$stateFuzzer" "$work/state" -max_len=131072 -len_control=0 -rss_limit_mb=2048 \
        -dict="$PARTIVA_ROOT/fuzz/state/state.dict"
) > "$work/state.log" 2>&1 &
statePid=$!

failed=0
for run in "compile $compilePid" "state $statePid"; do
    read -r name pid <<<"$run"
    status=0
    wait "$pid" || status=$?
    echo "--- fuzzing $name"
    cat "$work/$name.log"
    if [ "$status" -ne 0 ]; then
        echo "FAIL: fuzzing $name ended with status $status" >&2
        failed=1
    fi
done
exit "$failed"

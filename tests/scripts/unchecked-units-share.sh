#!/usr/bin/env bash
# scripts/ci/share-unchecked-units.sh in a scratch tree: a unit compiled without instrumentation
# (-fno-sanitize=all last) by two builds that differ only in their sanitizers is compiled once,
# and an instrumented unit never goes through the cache, so no build takes another's
# instrumented object.
set -u
launcher="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! command -v ccache >/dev/null || ! command -v clang++ >/dev/null; then
    echo "FAIL: ccache and clang are needed (scripts/install-dependencies.sh)" >&2
    exit 1
fi

mkdir -p "$work/tree/scripts/ci" "$work/tree/source"
cp "$launcher" "$work/tree/scripts/ci/"
launcher="$work/tree/scripts/ci/$(basename "$launcher")"
# The unit includes a header that each build folder makes, by an absolute path, as JUCE's are.
printf '#include "Config.h"\nint secondOf (const int* p) { return p[offset]; }\n' > "$work/tree/source/unit.cpp"

stat() {
    CCACHE_DIR="$work/tree/build/unchecked-units" ccache --print-stats 2>/dev/null \
        | awk -v key="$1" '$1 == key { print $2 }'
}

# compile BUILD SANITIZERS [MORE OPTIONS...]: the unit in build/BUILD, as its build folder does.
compile() {
    local build="$1" sanitizers="$2"
    shift 2
    local folder="$work/tree/build/$build"
    mkdir -p "$folder/generated"
    printf 'constexpr int offset = 1;\n' > "$folder/generated/Config.h"
    (cd "$folder" && "$launcher" clang++ -O1 -fsanitize="$sanitizers" -fno-sanitize-recover=all \
        -I "$folder/generated" "$@" -c "$work/tree/source/unit.cpp" -o unit.o) \
        || fail "$build: the unit did not compile"
}

compile asan address,undefined -fno-sanitize=all
compile tsan thread -fno-sanitize=all
hits=$(( $(stat direct_cache_hit) + $(stat preprocessed_cache_hit) ))
[ "$hits" -eq 1 ] || fail "the second build's unchecked unit was not taken from the first: $hits hits"
cmp -s "$work/tree/build/asan/unit.o" "$work/tree/build/tsan/unit.o" \
    || fail "the two builds' unchecked units differ"

before="$(stat files_in_cache)"
compile asan-checked address,undefined
compile tsan-checked thread
[ "$(stat files_in_cache)" = "$before" ] || fail "an instrumented unit went into the cache"
if cmp -s "$work/tree/build/asan-checked/unit.o" "$work/tree/build/tsan-checked/unit.o"; then
    fail "the instrumented units of two sanitizers are the same"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "the sanitizer builds share their unchecked units and nothing else"

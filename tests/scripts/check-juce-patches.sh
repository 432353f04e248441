#!/usr/bin/env bash
# Checks the JUCE patches of the project rooted at the given folder (this checkout by default):
# - each patch in cmake/juce-patches/ opens, before its first hunk (the first "--- " line), with
#   one "Guarded by: Suite.Test, Suite.Other" line and one "Upstream: ..." line, the latter
#   "unknown", "fixed in JUCE x.y" or "still in JUCE x.y ...";
# - each test named on "Guarded by:" exists under tests/: a GoogleTest TEST, TEST_F or TEST_P
#   (Suite, Test), or a CTest test added there as "add_test (NAME Suite.Test" (a check that is a
#   script, such as the standalone program's);
# - cmake/PartivaJucePatches.cmake lists every patch file, and every patch it lists exists.
# Prints one line per fault and fails when there is any.
set -u

root="${1:-$(dirname "$0")/../..}"
root="$(cd "$root" && pwd)" || exit 2
patches="$root/cmake/juce-patches"
listing="$root/cmake/PartivaJucePatches.cmake"

faults=0

fault()
{
    echo "$1: $2"
    faults=$((faults + 1))
}

[ -d "$patches" ] || { echo "no folder $patches"; exit 2; }
[ -f "$listing" ] || { echo "no file $listing"; exit 2; }

# Every test under tests/, one "Suite.Test" a line.
known="$(mktemp)"
trap 'rm -f "$known"' EXIT
{
    grep -rhoE --include='*.cpp' --include='*.h' \
        '\bTEST(_F|_P)?[[:space:]]*\([[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*,[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\)' \
        "$root/tests" | sed -E 's/^[A-Z_]+[[:space:]]*\([[:space:]]*([A-Za-z0-9_]+)[[:space:]]*,[[:space:]]*([A-Za-z0-9_]+).*/\1.\2/'
    grep -rhoE --include='CMakeLists.txt' --include='*.cmake' \
        'add_test[[:space:]]*\([[:space:]]*NAME[[:space:]]+[A-Za-z_][A-Za-z0-9_]*\.[A-Za-z_][A-Za-z0-9_]*' \
        "$root/tests" | sed -E 's/.*NAME[[:space:]]+//'
} | sort -u > "$known"

# The patches that the listing names, outside its comments.
listed="$(sed 's/#.*//' "$listing" | grep -oE '[A-Za-z0-9_.+-]+\.patch' | sort -u)"

for patch in "$patches"/*.patch; do
    [ -e "$patch" ] || continue
    name="$(basename "$patch")"
    # The manifest: the lines before the first hunk.
    header="$(sed -n '/^--- /q; p' "$patch")"

    if ! grep -qxF -- "$name" <<<"$listed"; then
        fault "$name" "not listed in cmake/PartivaJucePatches.cmake"
    fi

    guards="$(grep -c '^Guarded by:' <<<"$header")"
    upstreams="$(grep -c '^Upstream:' <<<"$header")"
    [ "$guards" -le 1 ] || fault "$name" "$guards \"Guarded by:\" lines before the first hunk"
    [ "$upstreams" -le 1 ] || fault "$name" "$upstreams \"Upstream:\" lines before the first hunk"

    if [ "$guards" -eq 0 ]; then
        fault "$name" "no \"Guarded by:\" line before the first hunk"
    else
        guardLine="$(grep -m 1 '^Guarded by:' <<<"$header")"
        tests="${guardLine#Guarded by:}"
        if [ -z "${tests//[[:space:],]/}" ]; then
            fault "$name" "\"Guarded by:\" names no test"
        fi
        IFS=',' read -r -a names <<<"$tests"
        for test in "${names[@]}"; do
            test="$(sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//' <<<"$test")"
            [ -n "$test" ] || continue
            if ! [[ "$test" =~ ^[A-Za-z_][A-Za-z0-9_]*\.[A-Za-z_][A-Za-z0-9_]*$ ]]; then
                fault "$name" "\"$test\" on \"Guarded by:\" is not Suite.Test"
            elif ! grep -qxF -- "$test" "$known"; then
                fault "$name" "the guarding test $test is not in tests/"
            fi
        done
    fi

    if [ "$upstreams" -eq 0 ]; then
        fault "$name" "no \"Upstream:\" line before the first hunk"
    else
        upstream="$(grep -m 1 '^Upstream:' <<<"$header" | sed -E 's/^Upstream:[[:space:]]*//')"
        if ! [[ "$upstream" =~ ^(unknown|fixed\ in\ JUCE\ [0-9]|still\ in\ JUCE\ [0-9]) ]]; then
            fault "$name" "\"Upstream:\" says neither \"unknown\", \"fixed in JUCE x.y\" nor \"still in JUCE x.y\""
        fi
    fi
done

while IFS= read -r name; do
    [ -n "$name" ] || continue
    [ -f "$patches/$name" ] || fault "$name" "listed in cmake/PartivaJucePatches.cmake, but not in cmake/juce-patches/"
done <<<"$listed"

if [ "$faults" -gt 0 ]; then
    echo "$faults fault(s) in the JUCE patches"
    exit 1
fi

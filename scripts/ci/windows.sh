#!/usr/bin/env bash
# The Windows deliverables, cross-built with MinGW-w64, and their tests under Wine: every test
# program of the Windows build (the VST3 host test among them) and the standalone program on a
# virtual display. Any failure fails CI; every Wine call is bounded in time.
#   windows.sh [build|check]: only the build, or only the checks of a build made before; both by
#   default.
set -euo pipefail
# Also runs on its own, outside scripts/test.sh.
export PARTIVA_ROOT="${PARTIVA_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
export PARTIVA_JOBS="${PARTIVA_JOBS:-$(nproc)}"
step="${1:-all}"
build="${PARTIVA_WINDOWS_BUILD:-$PARTIVA_ROOT/build/windows}"
wineRun="$PARTIVA_ROOT/tests/windows/wine-run.sh"

"$PARTIVA_ROOT/scripts/setup-windows-deps.sh"

if [ "$step" != check ]; then
    cmake -S "$PARTIVA_ROOT" -B "$build" -G Ninja \
        --toolchain "$PARTIVA_ROOT/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DPARTIVA_BUILD_BENCHMARKS=OFF
    cmake --build "$build" -j "$PARTIVA_JOBS"
fi
[ "$step" != build ] || exit 0

#============================================================================== the deliverables
artefacts="$build/source/processor/Partiva_artefacts/Release"
program="$artefacts/Standalone/Partiva.exe"
module="$artefacts/VST3/Partiva.vst3/Contents/x86_64-win/Partiva.vst3"
objdump=x86_64-w64-mingw32-objdump

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

describe() {
    "$objdump" -p "$1" || fail "$1 is not a Windows binary"
}

[ -f "$program" ] || fail "no standalone program at $program"
[ -f "$module" ] || fail "no VST3 module at $module"

programHeaders="$(describe "$program")"
moduleHeaders="$(describe "$module")"
grep -q 'Magic[[:space:]]*020b' <<<"$programHeaders" || fail "Partiva.exe is not PE32+"
grep -q 'Subsystem[[:space:]]*00000002' <<<"$programHeaders" || fail "Partiva.exe is not a GUI program"
grep -q 'Magic[[:space:]]*020b' <<<"$moduleHeaders" || fail "Partiva.vst3 is not PE32+"
for symbol in GetPluginFactory InitDll ExitDll; do
    grep -q "\] $symbol\$" <<<"$moduleHeaders" || fail "Partiva.vst3 does not export $symbol"
done
# The MinGW runtime is linked in statically: neither binary needs a DLL that Windows lacks.
for headers in "$programHeaders" "$moduleHeaders"; do
    if grep -i 'DLL Name:.*\(libstdc++\|libgcc\|libwinpthread\|zlib\|libpng\|libjpeg\)' <<<"$headers"; then
        fail "a deliverable needs a MinGW or image library DLL"
    fi
done
echo "Partiva.exe: $(stat -c %s "$program") bytes; Partiva.vst3 module: $(stat -c %s "$module") bytes"

#============================================================================== under Wine
work="$(mktemp -d /tmp/partiva-windows-ci.XXXXXX)"
export PARTIVA_WINEPREFIX="$work/prefix"
source "$PARTIVA_ROOT/scripts/virtual-display.sh"

cleanup() {
    WINEPREFIX="$PARTIVA_WINEPREFIX" timeout 30 wineserver -k 2>/dev/null || true
    stopVirtualDisplay
    rm -rf "$work"
}
trap cleanup EXIT

# A virtual display of its own for the test programs.
startVirtualDisplay || fail "Xvfb did not start"

# The test programs run under Wine all at once: most of their time under Wine goes into waiting
# for windows, not into computing. The editor tests, the longest, run in shards of their own
# (GoogleTest's sharding). Wine's exit status after a crash is not reliable, so a run passes only
# when it exits with 0 and its report is complete and shows no failure.
passed=0
failed=0
mapfile -t testPrograms < <(find "$build/tests" -name '*.exe' -type f | sort)
[ ${#testPrograms[@]} -gt 0 ] || fail "no Windows test programs were built"

runs=()
runPids=()
for testProgram in "${testPrograms[@]}"; do
    name="$(basename "$testProgram" .exe)"
    shards=1
    [ "$name" = partiva_editor_tests ] && shards=4
    for shard in $(seq 0 $((shards - 1))); do
        run="$name"
        [ "$shards" -gt 1 ] && run="$name.$shard"
        runs+=("$run")
        (
            status=0
            # Wine maps the whole Linux file system to drive Z:.
            GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" PARTIVA_WINE_TIMEOUT=600 \
                "$wineRun" "$PARTIVA_WINEPREFIX" "$testProgram" --gtest_brief=1 \
                "--gtest_output=xml:Z:$work/$run.xml" >"$work/$run.log" 2>&1 || status=$?
            echo "$status $SECONDS" >"$work/$run.status"
        ) &
        runPids+=($!)
    done
done
# Only the runs: the virtual display is a child of this shell too.
wait "${runPids[@]}"

for run in "${runs[@]}"; do
    read -r status seconds <"$work/$run.status" || { status=1; seconds=0; }
    summary="$(grep -m 1 '<testsuites ' "$work/$run.xml" 2>/dev/null || true)"
    count="$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$summary")"
    if [ "$status" -ne 0 ] || [ -z "$count" ] || ! grep -q ' failures="0"' <<<"$summary" \
        || ! grep -q ' errors="0"' <<<"$summary" || grep -q 'Unhandled exception' "$work/$run.log"; then
        echo "$run: FAILED (exit status $status) after $seconds s"
        tail -n 60 "$work/$run.log"
        # A run that failed without naming a failing test counts as one failure.
        failures="$(sed -n 's/.* failures="\([0-9]*\)".*/\1/p' <<<"$summary")"
        failures="${failures:-0}"
        passed=$((passed + ${count:-0} - failures))
        failed=$((failed + (failures > 0 ? failures : 1)))
    else
        echo "$run: $count tests passed in $seconds s"
        passed=$((passed + count))
    fi
done

# The program stays up, and shows its editor in a real window, driven with clicks as on Linux
# (Wine plays no sound here, so the held note's partials are not checked).
for check in starts shows-editor; do
    status=0
    case "$check" in
        starts) "$PARTIVA_ROOT/tests/windows/standalone-starts.sh" "$program" || status=$? ;;
        shows-editor) "$PARTIVA_ROOT/tests/editor/standalone-shows-editor.sh" --silent \
            "$build/screenshots/windows-standalone.png" "$wineRun" "$PARTIVA_WINEPREFIX" "$program" || status=$? ;;
    esac
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done

echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs all tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export PARTIVA_ROOT="$root"
export PARTIVA_JOBS="${PARTIVA_JOBS:-$(nproc)}"

# Every phase runs. A phase that is missing or not executable fails the run before anything is
# installed or built, so that a green run always means that all of them passed.
phases=(asan tsan windows main)

missing=0
for phase in "${phases[@]}"; do
    script="$root/scripts/ci/$phase.sh"
    if [ ! -f "$script" ] || [ ! -x "$script" ]; then
        echo "FAIL: phase $phase: $script is missing or not executable" >&2
        missing=1
    fi
done
[ "$missing" -eq 0 ] || exit 1

"$root/scripts/install-dependencies.sh"

# run NAME COMMAND...: one phase or step, timed.
run() {
    local name="$1" start status=0
    shift
    echo "=== $name ==="
    start=$(date +%s)
    "$@" || status=$?
    echo "=== $name took $(( $(date +%s) - start )) s ==="
    return "$status"
}

run asan "$root/scripts/ci/asan.sh"
run tsan "$root/scripts/ci/tsan.sh"
run "windows build" "$root/scripts/ci/windows.sh" build

# The Windows checks under Wine spend most of their time waiting for windows and timers, so they
# run while the release build compiles, which gives way to them; their report follows the build.
windowsLog="$(mktemp)"
trap 'rm -f "$windowsLog"' EXIT
run "windows check" "$root/scripts/ci/windows.sh" check > "$windowsLog" 2>&1 &
windowsPid=$!

mainBuilt=0
run "main build" nice -n 10 "$root/scripts/ci/main.sh" build || mainBuilt=$?
windowsChecked=0
wait "$windowsPid" || windowsChecked=$?
cat "$windowsLog"
[ "$mainBuilt" -eq 0 ] && [ "$windowsChecked" -eq 0 ] || exit 1

run "main check" "$root/scripts/ci/main.sh" check

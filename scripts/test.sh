#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs all tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export PARTIVA_ROOT="$root"
export PARTIVA_JOBS="${PARTIVA_JOBS:-$(nproc)}"

# Every phase runs, in this order. A phase that is missing or not executable fails the run before
# anything is installed or built, so that a green run always means that all of them passed.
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

for phase in "${phases[@]}"; do
    echo "=== $phase ==="
    start=$(date +%s)
    "$root/scripts/ci/$phase.sh"
    echo "=== $phase took $(( $(date +%s) - start )) s ==="
done

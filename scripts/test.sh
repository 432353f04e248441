#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs all tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export PARTIVA_ROOT="$root"
export PARTIVA_JOBS="${PARTIVA_JOBS:-$(nproc)}"

"$root/scripts/install-dependencies.sh"

for phase in asan tsan windows main; do
    script="$root/scripts/ci/$phase.sh"
    if [ -x "$script" ]; then
        echo "=== $phase ==="
        start=$(date +%s)
        "$script"
        echo "=== $phase took $(( $(date +%s) - start )) s ==="
    fi
done

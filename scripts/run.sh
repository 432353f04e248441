#!/usr/bin/env bash
# Installs what is missing, builds the standalone program and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-dependencies.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARTIVA_BUILD_TESTS=OFF -DPARTIVA_BUILD_BENCHMARKS=OFF
cmake --build "$root/build" --target Partiva_Standalone
exec "$(find "$root/build" -type f -name Partiva -perm -u+x -path '*Standalone*' | head -n 1)"

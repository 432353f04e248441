#!/usr/bin/env bash
# Runs a program with an X display: the current one when DISPLAY is set, else a private Xvfb
# that lives exactly as long as the program. CTest starts the editor tests through it.
#   with-display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi

if ! command -v Xvfb >/dev/null; then
    echo "FAIL: Xvfb is needed (Debian package xvfb)" >&2
    exit 1
fi

source "$(dirname "$0")/../../scripts/virtual-display.sh"
trap stopVirtualDisplay EXIT
# Parallel tests start at spread-out numbers, so that they rarely meet.
startVirtualDisplay $((200 + $$ % 700))
"$@"

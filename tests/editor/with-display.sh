#!/usr/bin/env bash
# Runs a program on a private Xvfb that lives exactly as long as the program: no other program's
# window can take the keyboard focus from it or come between it and the mouse.
#   with-display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "FAIL: Xvfb is needed (Debian package xvfb)" >&2
    exit 1
fi

source "$(dirname "$0")/../../scripts/virtual-display.sh"
trap stopVirtualDisplay EXIT
# Parallel callers start at spread-out numbers, so that they rarely meet.
startVirtualDisplay $((200 + $$ % 700))
"$@"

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

# -displayfd lets Xvfb pick a free display and say which once it accepts clients, so parallel
# tests never race for a display number.
displayFile="$(mktemp)"
trap 'rm -f "$displayFile"; [ -n "${xvfbPid:-}" ] && kill "$xvfbPid" 2>/dev/null || true' EXIT
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfbPid=$!
for _ in $(seq 1 100); do
    [ -s "$displayFile" ] && break
    kill -0 "$xvfbPid" 2>/dev/null || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
[ -s "$displayFile" ] || { echo "FAIL: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$displayFile")"
"$@"

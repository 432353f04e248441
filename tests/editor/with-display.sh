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

# Private displays are numbered from 100 up: a program without DISPLAY (JUCE then tries :0)
# must never land on another test's server. A number taken meanwhile by a parallel test makes
# Xvfb end at once, and the next number is tried; -displayfd tells when the server is ready.
displayFile="$(mktemp)"
xvfbPid=""
trap 'rm -f "$displayFile"; [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null || true' EXIT
first=$((100 + $$ % 800))
for number in $(seq "$first" $((first + 50))); do
    : >"$displayFile"
    Xvfb ":$number" -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
    xvfbPid=$!
    for _ in $(seq 1 100); do
        [ -s "$displayFile" ] && break
        kill -0 "$xvfbPid" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$displayFile" ] && break
    kill "$xvfbPid" 2>/dev/null || true
    wait "$xvfbPid" 2>/dev/null || true
    xvfbPid=""
done
[ -s "$displayFile" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$displayFile")"
"$@"

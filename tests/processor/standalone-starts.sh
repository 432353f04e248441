#!/usr/bin/env bash
# Starts the standalone program on a virtual display with no audio device and checks that it
# is still running after a few seconds. Usage: standalone-starts.sh <path to Partiva>
set -euo pipefail

program="${1:?usage: standalone-starts.sh <path to the standalone Partiva>}"
upTime=4

if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null; then
    echo "FAIL: xvfb-run and xauth are needed (Debian packages xvfb and xauth)"
    exit 1
fi

# A scratch home keeps the program's settings file away from the user's own.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch"
export XDG_CONFIG_HOME="$scratch/.config"

# The inner script runs on the virtual display: start, wait, check, end.
inner='
program="$1"; upTime="$2"
"$program" >"$HOME/standalone.log" 2>&1 &
pid=$!
sleep "$upTime"
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    echo "FAIL: the standalone program ended within ${upTime} s (exit status $status)"
    tail -n 20 "$HOME/standalone.log" || true
    exit 1
fi
kill -TERM "$pid" 2>/dev/null || true
for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "OK: the standalone program stayed up for ${upTime} s"
'

# The outer timeout ends everything, Xvfb included, if anything hangs.
if ! timeout --kill-after=10 60 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$inner" inner "$program" "$upTime"; then
    echo "FAIL: the standalone program did not start and stay up on a virtual display"
    exit 1
fi

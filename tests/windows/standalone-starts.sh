#!/usr/bin/env bash
# Starts the Windows standalone program under Wine on a virtual display, with no audio device,
# and checks that its window appears and that it is still running after a few seconds.
#   standalone-starts.sh <path to Partiva.exe>
# Uses the Wine prefix PARTIVA_WINEPREFIX when set, else a scratch one (the program's settings
# file then starts empty).
set -euo pipefail

program="${1:?usage: standalone-starts.sh <path to Partiva.exe>}"
here="$(cd "$(dirname "$0")" && pwd)"
upTime="${PARTIVA_STANDALONE_UP_TIME:-6}"

for tool in xvfb-run xauth xwininfo wine; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is needed (run scripts/setup-windows-deps.sh)"
        exit 1
    fi
done

scratch="$(mktemp -d)"
if [ -z "${PARTIVA_WINEPREFIX:-}" ]; then
    export PARTIVA_WINEPREFIX="$scratch/prefix"
    # The scratch prefix's Wine server goes with it.
    trap 'WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
else
    trap 'rm -rf "$scratch"' EXIT
fi
# Bounds the program itself should everything below go wrong.
export PARTIVA_WINE_TIMEOUT=$((upTime + 60))

# The inner script runs on the virtual display: start, wait, check, end.
inner='
runner="$1"; program="$2"; upTime="$3"; log="$4"
"$runner" "$PARTIVA_WINEPREFIX" "$program" >"$log" 2>&1 &
pid=$!
# Wine itself takes a moment to start: the time counts from when the window is there.
for _ in $(seq 1 120); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"Partiva\": (\"partiva.exe\"" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
if ! xwininfo -root -tree 2>/dev/null | grep -q "\"Partiva\": (\"partiva.exe\""; then
    echo "FAIL: no Partiva window appeared"
    tail -n 20 "$log" || true
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit 1
fi
sleep "$upTime"
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    echo "FAIL: the standalone program ended within ${upTime} s of showing its window (exit status $status)"
    tail -n 20 "$log" || true
    exit 1
fi
kill -TERM "$pid" 2>/dev/null || true
for _ in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
# Wine reports a crash in the log even where the process lingers on.
if grep -q "Unhandled exception\|Unhandled page fault" "$log"; then
    echo "FAIL: the standalone program crashed"
    grep -m 5 "Unhandled" "$log" || true
    exit 1
fi
echo "OK: the standalone program showed its window and stayed up for ${upTime} s"
'

# The outer timeout ends everything, Xvfb included, if anything hangs.
if ! timeout --kill-after=10 $((upTime + 120)) xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash -c "$inner" inner "$here/wine-run.sh" "$program" "$upTime" "$scratch/standalone.log"; then
    echo "FAIL: the standalone program did not start and stay up under Wine"
    exit 1
fi

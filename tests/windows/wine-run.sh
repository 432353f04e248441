#!/usr/bin/env bash
# Runs one Windows program under Wine, headless and bounded in time: the emulator through which
# CTest starts the Windows test programs, also used by scripts/ci/windows.sh.
#   wine-run.sh DEFAULT_PREFIX PROGRAM.exe [ARGUMENTS...]
# The Wine prefix is PARTIVA_WINEPREFIX when set, else DEFAULT_PREFIX; it is made on first use.
# PARTIVA_WINE_TIMEOUT (seconds, default 600) bounds the program.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 DEFAULT_PREFIX PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi

export WINEPREFIX="${PARTIVA_WINEPREFIX:-$1}"
shift
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs, and no sound drivers: the tests and the program need no audio
# device, and a machine without one would only fill the logs with ALSA complaints.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d}"

# Wine writes the registry files lazily, so a marker of our own tells that the prefix is ready.
ready="$WINEPREFIX/partiva-prefix-ready"
if [ ! -f "$ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$ready" ]; then
            timeout --kill-after=10 120 wineboot --init >/dev/null 2>&1
            # A crashing program prints its backtrace and ends, instead of waiting on a dialog.
            timeout --kill-after=10 60 wine reg add 'HKCU\Software\Wine\WineDbg' \
                /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
            touch "$ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec timeout --kill-after=10 "${PARTIVA_WINE_TIMEOUT:-600}" wine "$@"

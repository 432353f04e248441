# Sourced by the CI phases (one virtual X display for all the tests of a phase that need one) and
# by tests/editor/with-display.sh (one for a single test program).
#   startVirtualDisplay [FIRST]   starts Xvfb on the first free display from :FIRST (default 100)
#                                 and exports DISPLAY. Numbers start high so that a program
#                                 without DISPLAY (JUCE then tries :0) never lands on it; a number
#                                 that a parallel caller takes meanwhile makes Xvfb end at once,
#                                 and the next is tried.
#   stopVirtualDisplay            ends it (safe to call when none was started)
virtualDisplayPid=""

startVirtualDisplay() {
    local first="${1:-100}" displayFile
    displayFile="$(mktemp)"
    # -noreset keeps the window-manager atoms that the first client interns for the later ones.
    for number in $(seq "$first" $((first + 99))); do
        : >"$displayFile"
        Xvfb ":$number" -displayfd 3 -noreset -screen 0 1920x1200x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
        virtualDisplayPid=$!
        for _ in $(seq 1 100); do
            [ -s "$displayFile" ] && break
            kill -0 "$virtualDisplayPid" 2>/dev/null || break
            sleep 0.05
        done
        [ -s "$displayFile" ] && break
        kill "$virtualDisplayPid" 2>/dev/null || true
        virtualDisplayPid=""
    done
    if [ -z "$virtualDisplayPid" ]; then
        rm -f "$displayFile"
        echo "FAIL: Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$displayFile")"
    export DISPLAY
    rm -f "$displayFile"
}

stopVirtualDisplay() {
    if [ -n "$virtualDisplayPid" ]; then
        kill "$virtualDisplayPid" 2>/dev/null || true
        wait "$virtualDisplayPid" 2>/dev/null || true
        virtualDisplayPid=""
    fi
}

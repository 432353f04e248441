#!/usr/bin/env bash
# Starts the standalone program in a real window on an X display, turns the spectrum on, holds a
# key of the on-screen keyboard and checks the screen: the editor's background, the accent-coloured
# Apply button, the spectrum view in the area the window grew by, the held key drawn pressed, and
# partials of the sounding note in the spectrum view. Keeps the screenshot.
#   standalone-shows-editor.sh [--silent] SCREENSHOT.png COMMAND [ARGUMENTS...]
# COMMAND starts the program (the program itself, or Wine with the Windows program). --silent, for
# a program without an audio device to play through, leaves out the partials. The check runs
# on a display of its own, where no other test's window can come between the mouse and the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${PARTIVA_OWN_DISPLAY:-}" ]; then
    PARTIVA_OWN_DISPLAY=1 exec "$here/with-display.sh" "$0" "$@"
fi

expectSound=1
if [ "${1:-}" = "--silent" ]; then
    expectSound=0
    shift
fi
screenshot="${1:?usage: standalone-shows-editor.sh SCREENSHOT.png COMMAND [ARGUMENTS...]}"
shift
[ $# -gt 0 ] || { echo "usage: standalone-shows-editor.sh SCREENSHOT.png COMMAND [ARGUMENTS...]" >&2; exit 2; }

for tool in xdotool xwd xwdtopnm pamdepth pamcut pnmtoplainpnm pnmtopng; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is needed (Debian packages xdotool, x11-apps, netpbm)"; exit 1; }
done

# The editor's own layout at its first size (1150 x 720, spectrum hidden), in editor coordinates.
editorWidth=1150
editorHeight=720
spectrumButton=(1082 39)
heldKey=(652 698)          # a white key of the audition keyboard, in its lower half
applyButton=(1058 578)     # inside the button's face, clear of its text and outline
spectrumArea=(1142 73 248 565)

work="$(mktemp -d)"
programPid=""
cleanup() {
    xdotool mouseup 1 2>/dev/null || true
    if [ -n "$programPid" ]; then
        kill -TERM "$programPid" 2>/dev/null || true
        for _ in $(seq 1 20); do kill -0 "$programPid" 2>/dev/null || break; sleep 0.25; done
        kill -KILL "$programPid" 2>/dev/null || true
        wait "$programPid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    tail -n 20 "$work/program.log" 2>/dev/null || true
    exit 1
}

# A scratch home keeps the program's settings file away from the user's own. Its ALSA
# configuration makes the default device ALSA's null device, which takes the audio and plays
# nothing, so that the program runs its audio callback on a machine without a sound card.
mkdir -p "$work/home/.config"
printf 'pcm.!default {\n    type null\n}\n' >"$work/home/.asoundrc"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$@" >"$work/program.log" 2>&1 &
programPid=$!

window=""
for _ in $(seq 1 240); do
    kill -0 "$programPid" 2>/dev/null || fail "the program ended before it showed a window"
    window="$(xdotool search --onlyvisible --name '^Partiva$' 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.25
done
[ -n "$window" ] || fail "no window named Partiva appeared"
sleep 1

# A capture of the whole screen at 8 bits per channel (xwdtopnm gives 16 on a 24-bit display).
capture() {
    xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 >"$1"
}

# The red, green and blue values of one screen pixel of a capture.
pixel() {
    pamcut -left "$2" -top "$3" -width 1 -height 1 "$1" | pnmtoplainpnm | tail -n +4 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# The editor fills the window's client area from its bottom edge up; find its top-left corner as
# the first pixel of the editor's background inwards from the window's left and top edges.
eval "$(xdotool getwindowgeometry --shell "$window")"
capture "$work/start.ppm"
background="13 18 24"
middleY=$((Y + HEIGHT / 2))
originX=""
for x in $(seq "$X" $((X + 40))); do
    if [ "$(pixel "$work/start.ppm" "$x" "$middleY")" = "$background" ]; then originX=$x; break; fi
done
[ -n "$originX" ] || fail "no editor background at the window's left edge"
originY=""
for y in $(seq "$Y" $((Y + HEIGHT - editorHeight + 1))); do
    if [ "$(pixel "$work/start.ppm" $((originX + 5)) "$y")" = "$background" ]; then originY=$y; break; fi
done
[ -n "$originY" ] || fail "no editor background below the window's title"
echo "editor at $originX,$originY in a window of ${WIDTH}x${HEIGHT} at $X,$Y"

xdotool mousemove $((originX + spectrumButton[0])) $((originY + spectrumButton[1])) click 1
sleep 1
xdotool mousemove $((originX + heldKey[0])) $((originY + heldKey[1])) mousedown 1
sleep 1.5
capture "$work/held.ppm"
xdotool mouseup 1
mkdir -p "$(dirname "$screenshot")"
eval "$(xdotool getwindowgeometry --shell "$window")"
pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" "$work/held.ppm" | pnmtopng >"$screenshot"
echo "screenshot: $screenshot"

[ "$(pixel "$work/held.ppm" $((originX + 5)) $((originY + 5)))" = "$background" ] || fail "the editor's background is not 13, 18, 24"
# JUCE draws a button that has no keyboard focus at 0.9 times its colour's saturation: the
# accent 176, 247, 55 shows as 183, 247, 74.
applyColour="$(pixel "$work/held.ppm" $((originX + applyButton[0])) $((originY + applyButton[1])))"
[ "$applyColour" = "183 247 74" ] || fail "the Apply button is $applyColour, not the accent colour"

# What the two clicks changed is on screen: the window grew and shows the spectrum view, whose
# background (18, 25, 32) covers most of its area, and the held key is drawn in the accent colour
# under JUCE's half-transparent yellow of the key under the mouse.
spectrumPixels="$(pamcut -left $((originX + spectrumArea[0])) -top $((originY + spectrumArea[1])) \
    -width "${spectrumArea[2]}" -height "${spectrumArea[3]}" "$work/held.ppm" | pnmtoplainpnm | tail -n +4 \
    | tr -s ' \n' '\n' | grep -v '^$' | paste -d ' ' - - - | grep -c '^18 25 32$' || true)"
[ "$spectrumPixels" -ge $((spectrumArea[2] * spectrumArea[3] / 2)) ] \
    || fail "the spectrum view does not show ($spectrumPixels of its pixels have its background)"
keyColour="$(pixel "$work/held.ppm" $((originX + heldKey[0])) $((originY + heldKey[1])))"
[ "$keyColour" = "215 251 27" ] || fail "the held key is $keyColour, not drawn pressed"

# The held note's partials: the selected layer's lines and points, in the accent colour or that
# colour blended over the view's background: green well above blue, which nothing else in the
# view is.
if [ "$expectSound" -eq 1 ]; then
    accentPixels="$(pamcut -left $((originX + spectrumArea[0])) -top $((originY + spectrumArea[1])) \
        -width "${spectrumArea[2]}" -height "${spectrumArea[3]}" "$work/held.ppm" | pnmtoplainpnm | tail -n +4 \
        | tr -s ' \n' '\n' | grep -v '^$' | paste -d ' ' - - - \
        | awk '$2 - $3 >= 60 { n++ } END { print n + 0 }')"
    [ "$accentPixels" -ge 20 ] || fail "the spectrum shows no partials of the held note ($accentPixels accent pixels)"
fi

kill -0 "$programPid" 2>/dev/null || fail "the program ended during the check"
if [ "$expectSound" -eq 1 ]; then
    echo "OK: the editor shows, with the spectrum of a held note ($accentPixels accent pixels)"
else
    echo "OK: the editor shows and redraws the spectrum view and a held key (no audio device, so no partials)"
fi

#!/usr/bin/env bash
# Takes the screenshots that the AppStream metainfo shows: the control window with a folder chosen, and a show of
# that folder. The program runs on a private X server with a window manager, over pictures drawn here; nothing of
# the user's is read or written.
#
# Usage: resources/makeScreenshots.sh PROGRAM   (PROGRAM: a built zel-slideshow, e.g. build/zel-slideshow)
# Needs: xvfb, openbox, xdotool, imagemagick. Writes resources/screenshots/control-window.png and show.png.
set -euo pipefail
program=$(readlink -f "$1")
# In a mount namespace of its own the pictures can lie where a user keeps them, so the shots show a plain path
# (C:\home\sam\Pictures\Holiday): a tmpfs over /home, seen by this script alone. Elsewhere a temporary folder.
if [ -z "${ZEL_SHOTS_INSIDE:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then namespace=(unshare --mount --propagation private); else namespace=(unshare -rm); fi
    if "${namespace[@]}" true 2>/dev/null; then
        ZEL_SHOTS_INSIDE=1 exec "${namespace[@]}" "$0" "$program"
    fi
fi
source "$(dirname "$(readlink -f "$0")")/../tests/support/xserver.sh"
out=$(dirname "$(readlink -f "$0")")/screenshots
width=1024 height=576 # 16:9, as software centres show them
mkdir -p "$out"
startWork
fail() {
    echo "makeScreenshots: $*" >&2
    exit 1
}

source "$(dirname "$(readlink -f "$0")")/landscape.sh"
# Smaller shots for the metainfo: a palette is plenty for these flat colours.
save() { convert "$1" -strip +dither -colors 256 -define png:exclude-chunks=date,time "$out/$2"; }

startXServer "$work" "${width}x${height}" || fail "no X server"
if [ -n "${ZEL_SHOTS_INSIDE:-}" ] && mount -t tmpfs -o size=64m zel-shots /home; then HOME=/home/sam; fi
export XDG_CONFIG_HOME=$HOME/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME/Pictures/Holiday" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pictures=$HOME/Pictures/Holiday
landscape "$pictures/Coast at dusk.jpg" 1600 1000 '#4a2c6b' '#f0a868' '#ffe9a8' '#7a3e65' '#3a1f3d' -quality 90
landscape "$pictures/Lake morning.jpg" 1600 1200 '#1e3c72' '#7fb3d5' '#f7f3d0' '#3d5a80' '#1b2f45' -quality 90
landscape "$pictures/Meadow.jpg" 1200 1600 '#2f80c9' '#a8d8f0' '#ffd23f' '#4f8a5b' '#2c5a3a' -quality 90

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
waitFor sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "no window manager"

"$program" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
controlWindow() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$program" --name '^Zel Slideshow$'); do
        xdotool getwindowgeometry "$w" | grep -q 'Geometry: 326x457' && echo "$w" && return 0
    done
    return 1
}
waitFor controlWindow || fail "no control window"
control=$(controlWindow)
xdotool windowactivate --sync "$control" 2>/dev/null || xdotool windowfocus --sync "$control"
# The folder, typed into the box at the top in the program's own path form.
xdotool mousemove --window "$control" 160 15 click 1
xdotool type --delay 5 "C:${pictures//\//\\}"
xdotool key Return
xdotool mousemove --window "$control" 30 396 click 1 # "Show File Number"
sleep 1 # the folder list and the count repaint
frame=$(xwininfo -children -id "$control" | awk '/Parent window id/ { print $4 }')
import -window "$frame" "$work/control.png"
save "$work/control.png" control-window.png

xdotool mousemove --window "$control" 192 320 click 1 # "Start Show"
showWindow() { xdotool search --all --onlyvisible --pid "$program" --name '' | while read -r w; do
    xdotool getwindowgeometry "$w" | grep -q "Geometry: ${width}x${height}" && echo "$w"
done | grep .; }
waitFor showWindow || fail "no show"
sleep 1.5 # the first picture
import -window root "$work/show.png"
save "$work/show.png" show.png
echo "Screenshots written to $out"

#!/usr/bin/env bash
# Builds the .deb, checks its metainfo and menu entry, installs it with apt, starts the program from the menu entry's
# command on a private X server, then removes the package and checks that its files are gone. Needs root for apt.
# Usage: package.sh BUILD_FOLDER SCREENSHOT_FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"
build=$1 shots=$2
[ "$(id -u)" -eq 0 ] || { echo "package test skipped: apt needs root"; exit 77; }
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
installed=
cleanUp() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [ -z "$installed" ] || DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zel-slideshow >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanUp EXIT
fail() { echo "FAIL (package): $*"; exit 1; }
waitFor() {
    local deadline=$((SECONDS + 20))
    while ((SECONDS <= deadline)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

dpkg-query -W -f='${Status}' zel-slideshow 2>/dev/null | grep -q 'install ok installed' &&
    fail "zel-slideshow is installed already; remove it first"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/deb/zel-slideshow_*.deb)
dpkg-deb -x "$deb" "$work/content"
appId=org.example.ZelSlideshow
desktop=usr/share/applications/$appId.desktop
appstreamcli validate --no-net "$work/content/usr/share/metainfo/$appId.metainfo.xml" || fail "the metainfo is not valid"
desktop-file-validate "$work/content/$desktop" || fail "the desktop entry is not valid"
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
for needed in /usr/bin/zel-slideshow "/$desktop" "/usr/share/metainfo/$appId.metainfo.xml" \
    /usr/share/icons/hicolor/{48x48,128x128,256x256}/apps/$appId.png; do
    printf '%s\n' "${files[@]}" | grep -qx "$needed" || fail "the package lacks $needed"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the dependencies do not name the Qt libraries"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt could not install the package"; }
installed=yes
for file in "${files[@]}"; do [ -e "$file" ] || fail "$file was not installed"; done

# Start it as a user would from the menu: the entry's Exec command, found on the PATH.
exec=$(sed -n 's/^Exec=//p' "/$desktop" | sed 's/ %[fFuU]//g')
startXServer "$work" 1280x800 || fail "no X server"
(cd "$HOME" && exec env PATH=/usr/bin:/bin $exec) >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
controlWindow() { xdotool search --all --onlyvisible --pid "$program" --name '^Zel Slideshow$' | head -1 | grep .; }
isControlWindow() { xdotool getwindowgeometry "$(controlWindow)" | grep -q 'Geometry: 326x457'; }
waitFor isControlWindow || { cat "$work/program.log"; fail "the installed program showed no control window"; }
import -window root "$shots/package-installed.png"
xdotool windowfocus --sync "$(controlWindow)" && xdotool key Escape
code=0
wait "$program" || code=$?
[ "$code" = 0 ] || fail "the installed program ended with code $code"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zel-slideshow >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt could not remove the package"; }
installed=
for file in "${files[@]}"; do [ ! -e "$file" ] || fail "$file is still there after the removal"; done
echo "package test passed"

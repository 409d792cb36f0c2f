#!/usr/bin/env bash
# Builds the .deb and checks it as Debian would (lintian, AppStream's pedantic check, the menu entry), installs it
# with apt, starts the program from the menu entry's command on a private X server and checks that its windows are
# grouped with that entry, then removes the package and checks that its files are gone. Needs root for apt; waits
# while another process holds the package manager's lock.
# Usage: package.sh BUILD_FOLDER SCREENSHOT_FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"
build=$1 shots=$2
source "$(dirname "$0")/../../scripts/lib.sh" # aptGet
[ "$(id -u)" -eq 0 ] || { echo "package test skipped: apt needs root"; exit 77; }
mkdir -p "$shots"
installed=
onCleanUp() { [ -z "$installed" ] || aptGet remove -y -qq zel-slideshow >/dev/null 2>&1 || true; }
startWork
fail() { echo "FAIL (package): $*"; exit 1; }

dpkg-query -W -f='${Status}' zel-slideshow 2>/dev/null | grep -q 'install ok installed' &&
    fail "zel-slideshow is installed already; remove it first"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null) || fail "cpack failed"
deb=$(ls "$work"/deb/zel-slideshow_*.deb)
dpkg-deb -x "$deb" "$work/content"
appId=org.example.zelslideshow
desktop=usr/share/applications/$appId.desktop
metainfo=usr/share/metainfo/$appId.metainfo.xml
# Errors, warnings and pedantic remarks all fail; only an override with its reason could silence one.
verdict=$(TMPDIR=$work lintian --pedantic --fail-on error,warning,pedantic "$deb" 2>&1) ||
    { echo "$verdict"; fail "lintian does not accept the package"; }
appstreamcli validate --pedantic --no-net "$work/content/$metainfo" || fail "the metainfo is not valid"
desktop-file-validate "$work/content/$desktop" || fail "the desktop entry is not valid"
[ "$(sed -n 's/^Icon=//p' "$work/content/$desktop")" = "$appId" ] || fail "the menu entry's icon is not $appId"
grep -q "<launchable type=\"desktop-id\">$appId.desktop</launchable>" "$work/content/$metainfo" ||
    fail "the metainfo does not launch $appId.desktop"
# A file manager offers the entry for folders and pictures, and its action starts a show of one.
grep -qx 'MimeType=inode/directory;image/jpeg;image/gif;image/bmp;' "$work/content/$desktop" ||
    fail "the menu entry does not take folders and the three picture types"
sed -n '/^\[Desktop Action start-slideshow\]/,$p' "$work/content/$desktop" | grep -qx 'Exec=zel-slideshow --start %f' ||
    fail "the menu entry has no action that starts a show of a folder"
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
for needed in /usr/bin/zel-slideshow "/$desktop" "/$metainfo" /usr/share/man/man1/zel-slideshow.1.gz \
    /usr/share/doc/zel-slideshow/{copyright,changelog.gz} \
    /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/$appId.png \
    /usr/share/icons/hicolor/scalable/apps/$appId.svg; do
    printf '%s\n' "${files[@]}" | grep -qx "$needed" || fail "the package lacks $needed"
done
for size in 16 22 24 32 48 64 128 256; do
    [ "$(identify -format %wx%h "$work/content/usr/share/icons/hicolor/${size}x${size}/apps/$appId.png")" = "${size}x${size}" ] ||
        fail "the ${size}x${size} icon is not of that size"
done
! readelf --section-headers "$work/content/usr/bin/zel-slideshow" | grep -q '\.symtab' || fail "the program is not stripped"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the dependencies do not name the Qt libraries"
# The metainfo's releases are the changelog's, newest first, and the newest is the package's version.
changelogReleases=$(zcat "$work/content/usr/share/doc/zel-slideshow/changelog.gz" | awk '
    /^zel-slideshow \(/ { version = $2; gsub(/[()]/, "", version) }
    /^ -- / { sub(/^.*>  /, ""); command = "date -u -d \"" $0 "\" +%F"; command | getline day; close(command)
              print version, day }')
metainfoReleases=$(grep -o '<release version="[^"]*" date="[^"]*"' "$work/content/$metainfo" |
    sed 's/<release version="\([^"]*\)" date="\([^"]*\)"/\1 \2/')
[ -n "$changelogReleases" ] && [ "$changelogReleases" = "$metainfoReleases" ] ||
    fail "the metainfo's releases ($metainfoReleases) are not the changelog's ($changelogReleases)"
[ "${changelogReleases%% *}" = "$(dpkg-deb -f "$deb" Version)" ] || fail "the changelog does not end at the package's version"
# Each screenshot the metainfo names is one that resources/makeScreenshots.sh took, of the size it states.
named=0
while read -r width height name; do
    picture=$(dirname "$0")/../../resources/screenshots/$name
    [ "$(identify -format '%w %h' "$picture" 2>/dev/null)" = "$width $height" ] ||
        fail "the screenshot $name is not in resources/screenshots at ${width}x$height"
    named=$((named + 1))
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\)</image>.*|\1 \2 \3|p' \
    "$work/content/$metainfo")
((named >= 2)) || fail "the metainfo shows $named screenshots, not the control window and a show"

waitForPackageManager || fail "the package manager stayed busy"
aptGet install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt could not install the package"; }
installed=yes
for file in "${files[@]}"; do [ -e "$file" ] || fail "$file was not installed"; done

# Start it as a file manager would for a folder: the entry's own Exec command (not its action's), found on the PATH.
exec=$(sed -n '/^\[Desktop Entry\]/,/^\[Desktop Action/ s/^Exec=//p' "/$desktop")
mkdir -p "$work/holiday"
convert -size 64x48 xc:orange "$work/holiday/beach.jpg"
startXServer "$work" 1280x800 || fail "no X server"
(cd "$HOME" && exec env PATH=/usr/bin:/bin ${exec/\%f/$work/holiday}) >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
controlWindow() { xdotool search --all --onlyvisible --pid "$program" --name '^Zel Slideshow$' | head -1 | grep .; }
isControlWindow() { xdotool getwindowgeometry "$(controlWindow)" | grep -q 'Geometry: 326x457'; }
waitFor isControlWindow || { cat "$work/program.log"; fail "the installed program showed no control window"; }
import -window root "$shots/package-installed.png"
# Docks and task bars group a window with the menu entry whose StartupWMClass is the window's class.
wmClass=$(sed -n 's/^StartupWMClass=//p' "/$desktop")
windows=$(xdotool search --all --pid "$program" --name '')
[ -n "$windows" ] || fail "no window of the program was found"
for window in $windows; do
    xprop -id "$window" WM_CLASS | grep -q "= \"$wmClass\"," || fail "window $window is not of the class $wmClass"
done
xdotool windowfocus --sync "$(controlWindow)" && xdotool key Escape
code=0
wait "$program" || code=$?
[ "$code" = 0 ] || fail "the installed program ended with code $code"
! grep -q "zel-slideshow: " "$work/program.log" || { cat "$work/program.log"; fail "the program did not take the folder"; }

waitForPackageManager || fail "the package manager stayed busy"
aptGet remove -y -qq zel-slideshow >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt could not remove the package"; }
installed=
for file in "${files[@]}"; do [ ! -e "$file" ] || fail "$file is still there after the removal"; done
echo "package test passed"

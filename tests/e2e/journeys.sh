#!/usr/bin/env bash
# End-to-end journeys through Zel Slideshow, driven like a person drives it: the real program on a private X server
# with a window manager, real mouse and keyboard input from xdotool, and checks of what is on the screen (pixels of
# screenshots) and of the settings file.
# Usage: journeys.sh JOURNEY PROGRAM SHOTPROBE SCREENSHOT_FOLDER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"
journey=$1 program=$2 probe=$3 shots=$4
mkdir -p "$shots"
startWork

fail() {
    echo "FAIL ($journey): $*"
    import -window root "$shots/$journey-failure.png" 2>/dev/null || true
    exit 1
}
note() { echo "$journey: $*"; }

# startDesktop WIDTHxHEIGHT: a private X server with openbox, and a user with empty home and settings folders.
startDesktop() {
    startXServer "$work" "$1" "$work/xvfb.log" || fail "no X server"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    waitFor sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "the window manager did not start"
    screenWidth=${1%x*} screenHeight=${1#*x}
}
settingsFile() { echo "$XDG_CONFIG_HOME/ZelViredIdo/ZelViredIdo.ini"; }

# startProgram VARIABLE: starts the program and puts its PID into VARIABLE.
startProgram() {
    "$program" >>"$work/program.log" 2>&1 &
    pids+=($!)
    printf -v "$1" %s $!
}
endsCleanly() {
    local code=0
    wait "$1" || code=$?
    [ "$code" = 0 ] || echo "exit code $code"
    [ "$code" = 0 ]
}

# The visible windows of a process, "id width height x y" a line.
windowsOf() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name "${2:-}" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        echo "$w $WIDTH $HEIGHT $X $Y"
    done
}
# windowSized PID WIDTH HEIGHT [NAME]: the id of the visible window of that size.
windowSized() { windowsOf "$1" "${4:-}" | awk -v w="$2" -v h="$3" '$2 == w && $3 == h { print $1; found = 1; exit } END { exit !found }'; }
controlWindow() { windowSized "$1" 326 457 '^Zel Slideshow$'; }
showWindow() { windowSized "$1" "$screenWidth" "$screenHeight"; }
progressWindow() { windowSized "$1" 312 129; }
noControlWindow() { ! controlWindow "$1"; }
noShowWindow() { ! showWindow "$1"; }
titled() { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" | head -1 | grep .; }

# click WINDOW X Y: a left click at a point of a window (pixels from its top-left corner).
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
# clickBurst WINDOW X Y: left clicks at a point of a window, one every 2 ms for about a tenth of a second.
clickBurst() { xdotool mousemove --window "$1" "$2" "$3" click --repeat 50 --delay 2 1; }
# Points of the control window's controls, in pixels at 96 dots per inch.
clickControl() {
    local window=$1
    case $2 in
    txtJump) click "$window" 160 15 ;;
    Text1) click "$window" 60 297 ;;
    cmdForget) click "$window" 192 284 ;;
    cmdSave) click "$window" 280 284 ;;
    cmdBegin) click "$window" 192 320 ;;
    cmdEnd) click "$window" 280 320 ;;
    chkRandom) click "$window" 30 324 ;;
    chkRemember) click "$window" 30 348 ;;
    chkShowFile) click "$window" 30 372 ;;
    chkShowNum) click "$window" 30 396 ;;
    chkShowHelp) click "$window" 30 420 ;;
    chkSubDirs) click "$window" 30 444 ;;
    *) fail "no control $2" ;;
    esac
}
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }
# jumpTo WINDOW FOLDER: types a folder into the jump box, in the program's own path form, and presses Enter.
jumpTo() {
    local path="C:${2//\//\\}"
    clickControl "$1" txtJump
    xdotool type --delay 10 "$path"
    xdotool key Return
}
# setDelay WINDOW SECONDS
setDelay() {
    clickControl "$1" Text1
    # The delay box drops control characters (Ctrl+A too): empty it with End and Backspace.
    xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
    xdotool type --delay 10 "$2"
}

# shot NAME: a screenshot of the whole screen, left in the screenshot folder; prints its path.
shot() {
    local file="$shots/$journey-$1.png"
    import -window root "$file"
    echo "$file"
}
probeShot() { "$probe" "$@"; }
# screenShows CHECK ARGS... EXPECTED: takes a screenshot and compares what shotProbe says about it.
lastShot=$work/last.png
screenShows() {
    local expected=${*: -1}
    import -window root "$lastShot"
    local got
    got=$("$probe" "$1" "$lastShot" "${@:2:$#-2}")
    [ "$got" = "$expected" ]
}
# Bounding box of a colour on the whole screen of the last screenshot.
colourBox() { "$probe" box "${2:-$lastShot}" 0 0 "$screenWidth" "$screenHeight" $1 40; }
screenHasColourBox() {
    import -window root "$lastShot"
    [ "$(colourBox "$1")" = "$2" ]
}
nearly() { local a=$1 b=$2 tolerance=${3:-2}; ((a - b <= tolerance && b - a <= tolerance)); }

# The box of a picture of W x H pixels fitted to the screen and centred, "x y w h".
fittedBox() {
    awk -v w="$1" -v h="$2" -v sw="$screenWidth" -v sh="$screenHeight" 'BEGIN {
        if (w > sw || h > sh) { s = sw / w; if (h * s > sh) s = sh / h; w = int(w * s + 0.5); h = int(h * s + 0.5) }
        printf "%d %d %d %d\n", int((sw - w) / 2), int((sh - h) / 2), w, h }'
}
sameBox() {
    local a b
    read -ra a <<<"$1"
    read -ra b <<<"$2"
    [ ${#a[@]} = 4 ] && [ ${#b[@]} = 4 ] || return 1
    for i in 0 1 2 3; do nearly "${a[i]}" "${b[i]}" 2 || return 1; done
}

blue='40 90 220' green='40 200 40'
makePictures() {
    mkdir -p "$work/pictures/show" "$work/pictures/empty/inner"
    "$probe" make "$work/pictures/show/a-wide.bmp" 2000 600 $blue
    "$probe" make "$work/pictures/show/b-tall.bmp" 600 1000 $green
}

# Starts the program and waits for its control window; sets $pid and $control.
startToControlWindow() {
    startProgram pid
    waitFor controlWindow "$pid" || fail "the control window did not appear"
    control=$(controlWindow "$pid")
    waitControlDrawn
    focus "$control"
}
# Waits until the control window is on the screen, not only listed: a compositor lists a window before it has drawn
# it, and a click in between never reaches the program. The census label's light yellow tells it is drawn.
waitControlDrawn() {
    local x y w h
    read -r _ w h x y <<<"$(windowsOf "$pid" '^Zel Slideshow$' | head -1)"
    controlDrawn() { import -window root "$lastShot" && [ "$("$probe" box "$lastShot" "$x" "$y" "$w" "$h" 255 255 192 4)" != none ]; }
    waitFor -t 10 controlDrawn || fail "the control window did not come on the screen"
}
# Takes a screenshot, then saves the settings with the button: the file then tells the state of every control.
settingsNow() {
    clickControl "$control" cmdSave
    # The keys are written one after the other: wait for all eight.
    allKeys() { [ "$(grep -c = "$(settingsFile)")" -ge 8 ]; }
    waitFor allKeys || fail "Save Settings wrote no file of eight keys"
    cat "$(settingsFile)"
}
setting() { grep -i "^$1=" "$(settingsFile)" | head -1 | cut -d= -f2- | tr -d '\r'; }
expectSetting() {
    local got
    got=$(setting "$1")
    [ "$got" = "$2" ] || fail "setting $1 is '$got', expected '$2'"
}

# Goes from the control window to a running show of FOLDER; sets $show.
startShowOf() {
    jumpTo "$control" "$1"
    xdotool key Return
    waitFor showWindow "$pid" || fail "the show window did not cover the screen"
    show=$(showWindow "$pid")
    waitFor noControlWindow "$pid" || fail "the control window stayed on the screen during the show"
}

freshStart() {
    startDesktop 1280x800
    startProgram pid
    # The splash: a borderless window of its picture's size, centred.
    waitFor windowSized "$pid" 273 361 || fail "no splash"
    local splashSince=$SECONDS splashAt
    splashAt=$(windowsOf "$pid" | awk '$2 == 273 && $3 == 361 { print $4, $5 }')
    shot splash >/dev/null
    read -r x y <<<"$splashAt"
    nearly "$x" $(((screenWidth - 273) / 2)) 1 && nearly "$y" $(((screenHeight - 361) / 2)) 1 ||
        fail "the splash is at $splashAt, not centred"
    waitFor controlWindow "$pid" || fail "the control window did not appear"
    noSplash() { ! windowSized "$pid" 273 361; }
    waitFor -t 5 noSplash || fail "the splash stayed after the control window came"
    local shown=$((SECONDS - splashSince))
    ((shown >= 1 && shown <= 4)) || fail "the splash stayed $shown s"
    control=$(controlWindow "$pid")
    read -r _ w h x y <<<"$(windowsOf "$pid" '^Zel Slideshow$' | head -1)"
    shot controlWindow >/dev/null
    # Centred on the screen, allowing for the window manager's frame.
    nearly "$x" $(((screenWidth - w) / 2)) 12 && nearly "$y" $(((screenHeight - h) / 2)) 30 ||
        fail "the control window is at $x,$y, not centred"
    [ ! -e "$(settingsFile)" ] || fail "a fresh start wrote settings"
    # The census label's light yellow background is on the screen.
    [ "$("$probe" box "$shots/$journey-controlWindow.png" "$x" "$y" "$w" "$h" 255 255 192 4)" != none ] ||
        fail "the census label is not on the screen"
    focus "$control"
    settingsNow >/dev/null
    expectSetting Path "C:${HOME//\//\\}"
    expectSetting Remember 1
    expectSetting Interval 1
    expectSetting Random 1
    expectSetting SFileName 1
    expectSetting SNumber 0
    expectSetting sHelp 0
    expectSetting sSubDir 0
    xdotool key Escape
    endsCleanly "$pid" || fail "Escape did not end the program"
}

jumpToShow() {
    startDesktop 1280x800
    mkdir -p "$work/pictures/one"
    "$probe" make "$work/pictures/one/wide.bmp" 2000 600 $blue
    startToControlWindow
    startShowOf "$work/pictures/one"
    local expected
    expected=$(fittedBox 2000 600)
    waitFor screenHasColourBox "$blue" "$expected" || fail "the picture is at $(colourBox "$blue"), not $expected"
    local file
    file=$(shot show)
    # Black around the picture, the file name in white along the bottom, centred.
    [ "$("$probe" pixel "$file" 5 100)" = "0 0 0" ] || fail "the background is not black"
    local name
    name=$("$probe" bright "$file" 0 $((screenHeight - 33)) "$screenWidth" 33)
    [ "$name" != none ] || fail "no file name along the bottom"
    read -r x _ w _ <<<"$name"
    nearly $((x + w / 2)) $((screenWidth / 2)) 8 || fail "the file name is not centred: $name"
    xdotool key Escape
    waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
}

# Escape as soon as the show window is mapped, before its first picture is on the screen: the control window that
# comes back takes clicks and keys. On sway it is listed some 100 ms before it is on the screen after such an early
# stop, and a click in that time never reaches the program: the click waits for the window to be drawn, as a
# person's would.
escapeAtStart() {
    startDesktop 1280x800
    mkdir -p "$work/pictures/one"
    "$probe" make "$work/pictures/one/wide.bmp" 2000 600 $blue
    startToControlWindow
    jumpTo "$control" "$work/pictures/one"
    xdotool key Return
    showMapped() { windowSized "$pid" "$screenWidth" "$screenHeight"; }
    waitFor showMapped || fail "the show window did not cover the screen"
    xdotool key Escape
    waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
    waitFor noShowWindow "$pid" || fail "the show window stayed"
    control=$(controlWindow "$pid")
    waitControlDrawn
    clickControl "$control" chkShowNum
    settingsNow >/dev/null
    expectSetting SNumber 1
    xdotool key Escape
    endsCleanly "$pid" || fail "Escape did not end the program"
}

pauseResume() {
    startDesktop 1280x800
    makePictures
    startToControlWindow
    clickControl "$control" chkRandom
    clickControl "$control" chkShowHelp
    setDelay "$control" 2
    startShowOf "$work/pictures/show"
    local wide tall
    # The tall picture reaches the bottom edge, where the file name's black label covers its last 33 pixels.
    wide=$(fittedBox 2000 600) tall=$(fittedBox 600 1000 | awk '{ print $1, $2, $3, $4 - 33 }')
    waitFor screenHasColourBox "$blue" "$wide" || fail "the first picture is not on the screen"
    [ "$("$probe" box "$lastShot" 0 0 169 17 255 255 255 40)" != none ] || fail "no white help line"
    xdotool key space
    helpRed() { ! screenShows box 0 0 169 17 255 0 0 60 none; }
    waitFor -t 5 helpRed || fail "the help line did not turn red"
    shot paused >/dev/null
    # Paused: the picture stays for well over one delay.
    local until=$((SECONDS + 4))
    while ((SECONDS < until)); do
        screenHasColourBox "$blue" "$wide" || fail "the show went on while paused"
        sleep 0.5
    done
    xdotool key space
    local resumed
    resumed=$(date +%s.%N)
    waitFor -t 8 screenHasColourBox "$green" "$tall" || fail "the next picture did not come after resuming: green at $(colourBox "$green"), blue at $(colourBox "$blue")"
    local took
    took=$(awk -v a="$resumed" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    note "the next picture came $took s after resuming, with a delay of 2 s"
    awk -v t="$took" 'BEGIN { exit !(t >= 1.5 && t <= 4) }' || fail "the next picture came $took s after resuming"
    [ "$("$probe" box "$lastShot" 0 0 169 17 255 0 0 60)" = none ] || fail "the help line stayed red"
    shot resumed >/dev/null
    xdotool key Escape
    waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
    waitFor noShowWindow "$pid" || fail "the show window stayed"
    shot backToControl >/dev/null
    focus "$control"
    settingsNow >/dev/null
    expectSetting Interval 2
    expectSetting Random 0
    expectSetting sHelp 1
    expectSetting SFileName 1
    expectSetting Path "C:$(echo "$work/pictures/show" | tr / '\\')"
}

pictureCounts() {
    startDesktop 1280x800
    "$probe" makeMany "$work/pictures/many" 2100
    mkdir -p "$work/pictures/empty/inner"
    # Many folders (below the program's limit of 1000), each with two pictures among many other files, make a listing
    # and an ordering long enough to cancel: every name is read, while the pictures stay below the limit of 2000.
    for i in $(seq -w 1 900); do
        mkdir -p "$work/pictures/deep/f$i"
        cp "$work/pictures/many/p00001.bmp" "$work/pictures/deep/f$i/"
        cp "$work/pictures/many/p00001.bmp" "$work/pictures/deep/f$i/q.bmp"
        touch "$work/pictures/deep/f$i/"n{0001..1000}.txt
    done
    startToControlWindow
    startShowOf_limit() {
        jumpTo "$control" "$work/pictures/many"
        xdotool key Return
        waitFor titled "$pid" '2000 Images' || fail "no 2000 Images message"
        progressWindow "$pid" >/dev/null || fail "no progress window under the message"
        shot limitMessage >/dev/null
        focus "$(titled "$pid" '2000 Images')"
        xdotool key Return
        waitFor showWindow "$pid" || fail "no show after the 2000 Images message"
        shot limitShow >/dev/null
        xdotool key Escape
        waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
    }
    startShowOf_limit
    control=$(controlWindow "$pid")
    focus "$control"
    clickControl "$control" chkSubDirs
    jumpTo "$control" "$work/pictures/empty"
    xdotool key Return
    waitFor titled "$pid" 'No Images' || fail "no No Images message"
    shot noImages >/dev/null
    focus "$(titled "$pid" 'No Images')"
    xdotool key Return
    waitFor controlWindow "$pid" || fail "the control window did not come back after No Images"
    noShowWindow "$pid" || fail "a show started without pictures"
    control=$(controlWindow "$pid")
    focus "$control"
    jumpTo "$control" "$work/pictures/deep"
    xdotool key Return
    waitFor progressWindow "$pid" || fail "no progress window"
    local progress
    progress=$(progressWindow "$pid")
    # Cancel is enabled once the files are being listed: press it until the listing stops. The listing and the
    # ordering take some tens of milliseconds, so the presses come in dense bursts between the looks at the
    # windows.
    local cancelled=
    for _ in $(seq 300); do
        clickBurst "$progress" 160 108 2>/dev/null || true
        if controlWindow "$pid" >/dev/null; then cancelled=yes; break; fi
        showWindow "$pid" >/dev/null && fail "the show started although Cancel was pressed"
    done
    [ -n "$cancelled" ] || fail "Cancel did not bring the control window back"
    noShowWindow "$pid" || fail "the show started although Cancel was pressed"
    shot cancelled >/dev/null
}

rememberSettings() {
    startDesktop 1280x800
    makePictures
    startToControlWindow
    jumpTo "$control" "$work/pictures/show"
    setDelay "$control" 7
    clickControl "$control" chkRandom
    clickControl "$control" chkShowNum
    clickControl "$control" chkShowHelp
    shot beforeExit >/dev/null
    clickControl "$control" cmdEnd
    endsCleanly "$pid" || fail "Exit did not end the program cleanly"
    [ -s "$(settingsFile)" ] || fail "Exit with Remember Settings wrote nothing"
    cp "$(settingsFile)" "$work/atExit.ini"
    expectSetting Interval 7
    expectSetting Random 0
    expectSetting SNumber 1
    expectSetting sHelp 1
    expectSetting Path "C:$(echo "$work/pictures/show" | tr / '\\')"

    startToControlWindow
    local first=$pid
    shot restarted >/dev/null
    # What the controls hold now, written by Forget then Save, is what was saved at the exit.
    clickControl "$control" cmdForget
    waitFor test ! -e "$(settingsFile)" || fail "Forget Settings left the file"
    settingsNow >/dev/null
    diff <(tr -d '\r' <"$work/atExit.ini") <(tr -d '\r' <"$(settingsFile)") || fail "the choices did not come back"

    startProgram second
    # The refusal: a box titled like the program that is neither its control window nor its splash.
    refusal() { windowsOf "$second" '^Zel Slideshow$' | awk '!($2 == 326 && $3 == 457) && !($2 == 273 && $3 == 361) { print $1; f = 1; exit } END { exit !f }'; }
    waitFor refusal || fail "the second start showed no refusal"
    shot refusal >/dev/null
    focus "$(refusal)"
    xdotool key Return
    endsCleanly "$second" || fail "the refused start did not end cleanly"
    controlWindow "$first" >/dev/null || fail "the first instance went away"
    focus "$control"
    xdotool key Escape
    endsCleanly "$first" || fail "Escape did not end the program"
}

largeScreen() {
    startDesktop 3840x2160
    export QT_SCALE_FACTOR=2
    mkdir -p "$work/pictures/sharp"
    "$probe" makeChecker "$work/pictures/sharp/checker.bmp" 800 400
    startProgram pid
    # At twice the pixels the control window is twice its size in device pixels.
    waitFor windowSized "$pid" 652 914 '^Zel Slideshow$' || fail "no control window of 652 x 914 device pixels"
    control=$(windowSized "$pid" 652 914 '^Zel Slideshow$')
    waitControlDrawn
    focus "$control"
    shot controlWindow >/dev/null
    # Controls' points double with the device pixel ratio.
    click "$control" 60 840 # Show Help
    click "$control" 60 792 # Show File Number
    click "$control" 320 30
    # Typing starts once the box's text is seen selected: keys that came before the click was handled would land
    # beside the old text on a busy machine.
    xdotool key ctrl+a
    local x y w h
    read -r _ w h x y <<<"$(windowsOf "$pid" '^Zel Slideshow$' | head -1)"
    jumpSelected() { import -window root "$lastShot" && [ "$("$probe" box "$lastShot" "$x" "$y" "$w" 60 48 140 198 30)" != none ]; }
    waitFor -t 5 jumpSelected || fail "the jump box did not select its text"
    xdotool type --delay 10 "C:$(echo "$work/pictures/sharp" | tr / '\\')"
    xdotool key Return Return
    waitFor showWindow "$pid" || fail "the show did not cover the 3840 x 2160 screen"
    # One picture pixel on one device pixel: an 800 x 400 checkerboard stays 800 x 400 and keeps every edge.
    local expected="1520 880 800 400"
    pictureShown() { ! screenShows bright 1000 400 1840 1360 none; }
    waitFor pictureShown ||
        fail "no picture on the screen"
    local file
    file=$(shot show)
    local box
    box=$("$probe" bright "$file" 1000 400 1840 1360)
    sameBox "$box" "$expected" || fail "the picture is at $box, not $expected"
    local edges
    edges=$("$probe" checker "$file" 1520 880 799 400)
    ((edges >= 799 * 400 * 99 / 100)) || fail "the picture is blurred: $edges of $((799 * 400)) neighbours differ"
    # The labels in their corners: help top left, number top right, file name along the bottom.
    [ "$("$probe" bright "$file" 0 0 400 40)" != none ] || fail "no help line in the top-left corner"
    [ "$("$probe" bright "$file" $((screenWidth - 200)) 0 200 40)" != none ] || fail "no number in the top-right corner"
    [ "$("$probe" bright "$file" 0 $((screenHeight - 66)) "$screenWidth" 66)" != none ] || fail "no file name along the bottom"
    xdotool key Escape
    waitFor windowSized "$pid" 652 914 '^Zel Slideshow$' || fail "Escape did not bring the control window back"
}

source "$(dirname "$0")/screenJourneys.sh"
[ "${ZEL_SESSION:-x11}" != wayland ] || source "$(dirname "$0")/waylandSession.sh"
source "$(dirname "$0")/accessibilityJourney.sh"
source "$(dirname "$0")/commandLineJourney.sh"

case $journey in
freshStart | jumpToShow | escapeAtStart | pauseResume | pictureCounts | rememberSettings | largeScreen) "$journey" ;;
xScreenSaver | idleInhibit | splashTiming) "$journey" ;;
keyboardAndScreenReader | folderFromOutside) "$journey" ;;
*) fail "no journey $journey" ;;
esac
echo "$journey passed"

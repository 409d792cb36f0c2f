# Sourced by journeys.sh: the control window read through the accessibility bus (AT-SPI) as a screen reader reads
# it, then worked by keyboard alone: a folder, the delay, start, pause, resume, stop and save. The same on X11 and on
# Wayland; the bus, the program and the reader run as the user of the session.
declare -p asUser >/dev/null 2>&1 || asUser=()
atspiRead=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspiRead.py

# startAccessibilityBus: a session bus of the test's own with the accessibility bus launched on it, as a desktop
# session starts them; programs started after it publish their windows there.
startAccessibilityBus() {
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    "${asUser[@]}" dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
        >"$work/dbus.log" 2>&1 &
    pids+=($!)
    waitFor test -S "$XDG_RUNTIME_DIR/bus" || fail "the session bus did not start"
    "${asUser[@]}" /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
    pids+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
reader() { "${asUser[@]}" /usr/bin/python3 "$atspiRead" "$@"; }
# What has the keyboard focus, "role<TAB>name".
focused() { reader focus "$pid"; }
focusIs() { [ "$(focused)" = "$1"$'\t'"$2" ]; }
expectFocus() { waitFor -t 5 focusIs "$1" "$2" || fail "the focus is on '$(focused)', not on $1 '$2'"; }
# tabTo ROLE NAME: Tab until that control has the focus, as a keyboard user does, listening to the reader.
tabTo() {
    local i
    for ((i = 0; i < 20; i++)); do
        focusIs "$1" "$2" && return 0
        xdotool key Tab
        waitFor -t 5 sh -c '! [ "$1" = "$2" ]' _ "$(focused)" "" || true
    done
    fail "Tab never reached $1 '$2'"
}
showDescription() { reader window "$pid" slideshow; }

keyboardAndScreenReader() {
    startDesktop 1280x800
    makePictures
    startAccessibilityBus
    startToControlWindow
    # (Read whole before it is searched: a reader cut short fails the pipe.)
    published() { [[ "$(reader tree "$pid")" == *$'\npush button\tStart Show\t'* ]]; }
    waitFor published || fail "the control window is not on the accessibility bus: $(reader tree "$pid" 2>&1 | tail -3)"
    local tree
    tree=$(reader tree "$pid")
    printf '%s\n' "$tree" >"$shots/$journey-tree.txt"
    # Every control with its role and name, in the window's order; the drive list's name is its current drive.
    local expected
    expected=$(
        cat <<'END'
frame	Zel Slideshow
text	Folder path
combo box	c: [/]
list	Drives
list	Folder
label	Delay (in Seconds)
text	Delay (in Seconds)
push button	Forget Settings
push button	Save Settings
push button	Start Show
push button	Exit
check box	Randomize Images
check box	Remember Settings
push button	About
check box	Show Filename
label	Pictures in the folder
check box	Show File Number
check box	Show Help
check box	Use Subdirectories
END
    )
    [ "$(cut -f1,2 <<<"$tree")" = "$expected" ] ||
        fail "the control window reads otherwise: $(diff <(echo "$expected") <(cut -f1,2 <<<"$tree") | tr '\n\t' '; ')"
    [ -z "$(awk -F'\t' '$3 == ""' <<<"$tree")" ] || fail "a control has no description: $(awk -F'\t' '$3 == ""' <<<"$tree")"

    # The delay box has the focus at the start: the delay, then the folder by Tab, typed, and Enter.
    expectFocus text 'Delay (in Seconds)'
    xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
    xdotool type --delay 10 2
    xdotool key Tab
    expectFocus text 'Folder path'
    xdotool key ctrl+a
    xdotool type --delay 10 "C:$(echo "$work/pictures/show" | tr / '\\')"
    xdotool key Return
    expectFocus 'push button' 'Start Show'
    local census
    census=$(reader tree "$pid" | awk -F'\t' '$2 == "Pictures in the folder" { print $3 }')
    [ "$census" = "0 GIF, 0 JPEG, 2 BMP: 2 Images" ] || fail "the census reads '$census'"

    # Start; the show window describes its picture.
    xdotool key Return
    waitFor showWindow "$pid" || fail "Enter on Start Show did not start the show"
    described() { [[ "$(showDescription)" =~ ^(a-wide|b-tall)\.bmp,\ picture\ [12]\ of\ 2$ ]]; }
    waitFor described || fail "the show window is described as '$(showDescription 2>&1)'"
    # Space pauses: the same picture for well over the delay of 2 s; Space again resumes.
    xdotool key space
    sleep 0.5
    local paused
    paused=$(showDescription)
    local until=$((SECONDS + 5))
    while ((SECONDS < until)); do
        [ "$(showDescription)" = "$paused" ] || fail "the show went on while paused: $(showDescription)"
        sleep 0.5
    done
    xdotool key space
    movedOn() { [ "$(showDescription)" != "$paused" ]; }
    waitFor -t 8 movedOn || fail "the show did not go on after Space"
    note "paused at '$paused', then '$(showDescription)'"
    # Escape stops it; Tab to Save Settings and Space saves.
    xdotool key Escape
    waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
    waitFor noShowWindow "$pid" || fail "the show window stayed"
    control=$(controlWindow "$pid")
    waitControlDrawn
    focus "$control"
    tabTo 'push button' 'Save Settings'
    xdotool key space
    allKeys() { [ "$(grep -c = "$(settingsFile)")" -ge 8 ]; }
    waitFor allKeys || fail "Space on Save Settings wrote no file of eight keys"
    expectSetting Interval 2
    expectSetting Path "C:$(echo "$work/pictures/show" | tr / '\\')"
    xdotool key Escape
    endsCleanly "$pid" || fail "Escape did not end the program"
}

# Sourced by journeys.sh: the journeys of the screen staying on, and of the splash on Wayland.

# A running show of two pictures, a second apart, from a fresh start; sets $pid, $control and $show.
startScreenShow() {
    makePictures
    startToControlWindow
    setDelay "$control" 1
    startShowOf "$work/pictures/show"
}

# The X server's own screen saver (2 s timeout) never starts during a show and starts soon after it.
xScreenSaver() {
    startDesktop 1280x800
    xset s 2 2
    local state=$ZEL_X_SAVER_STATE
    [ "$("$state")" != none ] || fail "the X server has no screen saver extension"
    saverOn() { [ "$("$state")" = on ]; }
    waitFor -t 5 saverOn || fail "the screen saver does not start at all"
    startScreenShow
    local until=$((SECONDS + 10))
    while ((SECONDS < until)); do
        saverOn && fail "the screen saver started during the show"
        sleep 0.2
    done
    xdotool key Escape
    waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
    local stopped=$SECONDS
    waitFor -t 5 saverOn || fail "the screen saver did not start after the show"
    note "the screen saver started $((SECONDS - stopped)) s after the show"
    focus "$control"
    xdotool key Escape
    endsCleanly "$pid" || fail "Escape did not end the program"
}

# The compositor's idle daemon (2 s timeout) never fires during a 10 s show, and fires within 3 s of its stop.
idleInhibit() {
    startDesktop 1280x800
    local idle=$work/idle.log
    : >"$idle"
    [ "$(id -u)" != 0 ] || chown "$waylandUser" "$idle"
    "${asUser[@]}" swayidle -w timeout 2 "date +%s.%N >>$idle" >"$work/swayidle.log" 2>&1 &
    pids+=($!)
    waitFor -t 6 test -s "$idle" || fail "swayidle does not fire at all"
    # The program's Wayland requests, logged: the inhibitor asked for must be destroyed at the stop, not merely left
    # on a surface that goes away.
    export WAYLAND_DEBUG=client
    startScreenShow
    unset WAYLAND_DEBUG
    local inhibitorMade='zwp_idle_inhibit_manager_v1@[0-9]*\.create_inhibitor' inhibitorGone='zwp_idle_inhibitor_v1@[0-9]*\.destroy()'
    grep -q "$inhibitorMade" "$work/program.log" || fail "no idle inhibitor was asked of the compositor"
    ! grep -q "$inhibitorGone" "$work/program.log" || fail "the idle inhibitor was destroyed during the show"
    : >"$idle"
    inhibited() {
        local container
        container=$(windowNow "$show" | cut -d' ' -f1) &&
            swaymsg -t get_tree | jq -e --argjson id "$container" '.. | objects | select(.id? == $id) | .inhibit_idle'
    }
    waitFor -t 2 inhibited || fail "the show window does not inhibit idleness"
    local until=$((SECONDS + 10))
    while ((SECONDS < until)); do
        [ ! -s "$idle" ] || fail "the session went idle during the show"
        sleep 0.2
    done
    xdotool key Escape
    local stopped
    stopped=$(date +%s.%N)
    waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
    waitFor -t 3 grep -q "$inhibitorGone" "$work/program.log" || fail "the idle inhibitor was not destroyed at the stop"
    waitFor -t 5 test -s "$idle" || fail "the session did not go idle after the show"
    local after
    after=$(awk -v a="$stopped" -v b="$(head -1 "$idle")" 'BEGIN { printf "%.2f", b - a }')
    note "idle $after s after the stop"
    awk -v t="$after" 'BEGIN { exit !(t <= 3) }' || fail "the session went idle $after s after the stop"
}

# Ten starts: each time the splash is on the screen (its picture in a screenshot) while the program waits its
# minimum time, that is well within the first second; how soon is noted (about 0.15 s on an idle machine).
splashTiming() {
    startDesktop 1280x800
    local area="$(((screenWidth - 273) / 2)),$(((screenHeight - 361) / 2)) 273x361" run worst=0
    # A shot of the splash's place alone, in a format without compression: a few tens of milliseconds each.
    local splashShot=$work/splash.ppm
    splashOnScreen() { grim -t ppm -g "$area" "$splashShot" && [ "$("$probe" bright "$splashShot" 0 0 273 361)" != none ]; }
    for run in $(seq 10); do
        local started
        started=$(date +%s%N)
        startProgram pid
        until splashOnScreen; do
            (($(date +%s%N) - started < 3000000000)) || fail "start $run: no splash on the screen"
        done
        # Counted to the end of the shot that shows it, so the splash was there at the latest by then.
        local took=$((($(date +%s%N) - started) / 1000000))
        ((took > worst)) && worst=$took
        note "start $run: the splash was on the screen $took ms after the start"
        ((took < 1000)) || fail "start $run: the splash came only $took ms after the start, not during the wait"
        grim "$shots/$journey-$run.png"
        waitFor controlWindow "$pid" || fail "start $run: no control window"
        focus "$(controlWindow "$pid")"
        xdotool key Escape
        endsCleanly "$pid" || fail "start $run: Escape did not end the program"
    done
    note "the splash was on the screen at most $worst ms after the start, in 10 starts"
}

# Sourced by journeys.sh: a folder given from outside, as a shell or a file manager gives it. --start shows it at
# once; a later start hands its folder to the running program and ends; what cannot be opened is said on standard
# error.
declare -p asUser >/dev/null 2>&1 || asUser=()

# startWith VARIABLE ARGUMENTS...: starts the program with arguments and puts its PID into VARIABLE.
startWith() {
    local variable=$1
    shift
    "${asUser[@]}" "$program" "$@" >>"$work/program.log" 2>&1 &
    pids+=($!)
    printf -v "$variable" %s $!
}

folderFromOutside() {
    startDesktop 1280x800
    makePictures
    mkdir -p "$work/pictures/one"
    "$probe" make "$work/pictures/one/wide.bmp" 2000 600 $blue
    "${asUser[@]}" "$program" --version | grep -qx 'zel-slideshow [0-9.]*' || fail "--version did not answer"

    # A picture's file:// address with --start: the show of its folder, with the saved options.
    startWith pid --start "file://$work/pictures/show/a-wide.bmp"
    waitFor showWindow "$pid" || fail "--start did not start the show: $(tail -3 "$work/program.log")"
    show=$(showWindow "$pid")
    xdotool key Escape
    waitFor controlWindow "$pid" || fail "Escape did not bring the control window back"
    control=$(controlWindow "$pid")
    waitControlDrawn

    # A later start with a folder hands it over and ends at once; the running program opens it.
    local later
    startWith later "$work/pictures/one"
    endsCleanly "$later" || fail "the later start did not end cleanly"
    focus "$control"
    settingsNow >/dev/null
    expectSetting Path "C:$(echo "$work/pictures/one" | tr / '\\')"
    # One that cannot be opened leaves the folder as it was, and the running program says so.
    startWith later "$work/pictures/gone"
    endsCleanly "$later" || fail "the later start with a missing folder did not end cleanly"
    said() { grep -q "zel-slideshow: $work/pictures/gone: no such folder" "$work/program.log"; }
    waitFor said || fail "nothing said the folder could not be opened: $(tail -3 "$work/program.log")"
    focus "$control"
    settingsNow >/dev/null
    expectSetting Path "C:$(echo "$work/pictures/one" | tr / '\\')"
    xdotool key Escape
    endsCleanly "$pid" || fail "Escape did not end the program"
}

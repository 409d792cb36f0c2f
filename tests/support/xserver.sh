# Sourced by the tests and scripts that run the real program on a private X server.

# startWork: a work folder of the script's own in $work, an empty pids array, and a clean-up at exit that ends
# every process in pids (the last started first, with SIGKILL for one that has not ended within about 5 s), runs the
# caller's onCleanUp function if it defines one, and removes the folder.
startWork() {
    work=$(mktemp -d)
    pids=()
    trap endWork EXIT
}
# Whether a process runs still: one that has ended but is not yet waited for does not.
isRunning() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    [ "${state:0:1}" != Z ]
}
endWork() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for ((i = 0; i < 50; i++)); do isRunning "$pid" || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    ! declare -F onCleanUp >/dev/null || onCleanUp
    rm -rf "$work"
}

# waitFor [-t SECONDS] COMMAND...: runs the command until it succeeds, every 0.1 s, for at most about SECONDS
# (default 20).
waitFor() {
    local seconds=20
    if [ "$1" = -t ]; then
        seconds=$2
        shift 2
    fi
    local deadline=$((SECONDS + seconds))
    while ((SECONDS <= deadline)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# The program's visible window of a process, and whether it is the control window (by its fixed size).
windowOf() { xdotool search --all --onlyvisible --pid "$1" --name '^Zel Slideshow$' | head -1; }
isControlWindow() { xdotool getwindowgeometry "$(windowOf "$1")" | grep -q 'Geometry: 326x457'; }
#
# startXServer FOLDER WIDTHxHEIGHT [LOG]: starts Xvfb at 96 dpi on a free display and exports DISPLAY, a user with
# empty home, settings and runtime folders under FOLDER, and QT_QPA_PLATFORM=xcb. The server's PID is appended to
# the caller's pids array, so the caller's clean-up ends it. Fails when no server is up within about 20 s.
startXServer() {
    local folder=$1 size=$2 log=${3:-/dev/null} i
    rm -f "$folder/display" # a display file of an earlier server would be read before the new one writes its own
    Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -nolisten tcp 3>"$folder/display" 2>"$log" &
    pids+=($!)
    for ((i = 0; i < 200; i++)); do
        [ -s "$folder/display" ] && break
        sleep 0.1
    done
    [ -s "$folder/display" ] || return 1
    export DISPLAY=":$(cat "$folder/display")"
    export HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/runtime" QT_QPA_PLATFORM=xcb
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

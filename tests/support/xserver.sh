# Sourced by the tests that run the real program on a private X server.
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

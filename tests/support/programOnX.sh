# Sourced by the tests that run the real program on a private X server, with the program's path as argument: sets
# program, starts the work folder (startWork) and a 1280x800 server, and defines fail, which shows the windows and
# the tail of each log in the work folder before the test fails, and isRefusal PID.
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
program=$1
startWork

fail() {
    echo "FAIL: $*"
    xwininfo -root -tree 2>/dev/null | grep -E '"' | head -20
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "== $(basename "$log")"; tail -40 "$log"; }
    done
    exit 1
}

# Whether the program's window is a message box: neither the control window nor the splash, which comes first.
isRefusal() { local w; w=$(windowOf "$1") && [ -n "$w" ] && ! xdotool getwindowgeometry "$w" | grep -q -e 'Geometry: 326x457' -e 'Geometry: 273x361'; }

startXServer "$work" 1280x800 || fail "no X server"

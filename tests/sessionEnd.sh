#!/usr/bin/env bash
# The real program on a private X server, ended the ways a system or a desktop session ends it: SIGTERM, SIGHUP and
# SIGINT each save the settings ("Remember Settings" is checked at a first start) as Exit does, and end with status 0;
# a second signal while it ends cuts nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/support/programOnX.sh" "$1"

# One run in a home of its own: a first start, ended by the signals given; then the status and the file.
endBy() {
    local name=$1
    shift
    export HOME="$work/$name/home" XDG_CONFIG_HOME="$work/$name/config" XDG_RUNTIME_DIR="$work/$name/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    local ini="$XDG_CONFIG_HOME/ZelViredIdo/ZelViredIdo.ini"

    "$program" 2>"$work/$name.log" &
    local pid=$!
    pids+=("$pid")
    waitFor isControlWindow "$pid" || fail "$name: the control window did not appear"
    for signal in "$@"; do kill "-$signal" "$pid"; done
    local code=0
    wait "$pid" || code=$?
    [ "$code" = 0 ] || fail "$name: ended with status $code"
    [ -f "$ini" ] || fail "$name: nothing was saved"
    for key in Path Interval Remember Random SFileName SNumber sHelp sSubDir; do
        grep -q "^$key=" "$ini" || fail "$name: the saved file lacks $key"
    done
    grep -qx 'Interval=1' "$ini" || fail "$name: the delay shown was not saved: $(cat "$ini")"
    if grep -q 'runtime error\|LeakSanitizer\|AddressSanitizer' "$work/$name.log"; then
        cat "$work/$name.log"
        fail "$name: the sanitizers reported"
    fi
    echo "$name: saved, status 0"
}

endBy SIGTERM TERM
endBy SIGHUP HUP
endBy SIGINT INT
endBy two-signals TERM TERM
echo "session end test passed"
